// The module's one import that waits: a message box's loop asks for the page's next message,
// and the module sleeps (Asyncify) until api.js hands it over.
mergeInto(LibraryManager.library, {
  forms_next__deps: ['$Asyncify'],
  forms_next: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      // [at, message text] as the module reads it: one JSON text.
      Module.formsWaiting = function (next) {
        wakeUp(allocateUTF8('[' + JSON.stringify(next[0]) + ',' + next[1] + ']'));
      };
      Module.formsTakeQueued();
    });
  },
});
