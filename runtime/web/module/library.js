// The module's one import that waits: a message box's loop asks for the page's next message,
// and the module sleeps (Asyncify) until api.js hands it over.
mergeInto(LibraryManager.library, {
  forms_next__deps: ['$Asyncify'],
  forms_next: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.formsWaiting = function (text) {
        wakeUp(allocateUTF8(text));
      };
      Module.formsTakeQueued();
    });
  },
});
