// The module's JavaScript API (docs/WEB.md): forms.start({program, journal, send}) and
// forms.deliver(message). Each message the page delivers runs to its end before deliver
// returns; while a handler waits in a message box the module sleeps, and the next message wakes
// it in place.
(function () {
  var program = 0;
  var send = null;
  var ended = false;
  var running = false;
  var queue = [];

  Module.formsSend = function (text) {
    var message = JSON.parse(text);
    if (message.type === 'end') ended = true;
    try {
      if (send) send(message);
    } catch (error) {
      // Thrown through the module's frames it would skip what they undo on the way out (the
      // open box's count, the edit under way) and leave the model astray: reported apart.
      if (typeof reportError === 'function') {
        reportError(error);
      } else {
        setTimeout(function () {
          throw error;
        });
      }
    }
  };

  // A lone surrogate (a paste of broken text) has no UTF-8: it comes as U+FFFD, as any text the
  // module cannot read, rather than as a message the module refuses.
  function wellFormed(key, value) {
    return typeof value === 'string' && value.toWellFormed ? value.toWellFormed() : value;
  }

  function entry(message) {
    var now = Date.now();
    return JSON.stringify([message.type === 'time' ? message.now : now, message], wellFormed);
  }

  function call(fn, args) {
    var pointers = [];
    var values = args.map(function (a) {
      if (typeof a !== 'string') return a;
      var p = allocateUTF8(a);
      pointers.push(p);
      return p;
    });
    running = true;
    try {
      return fn.apply(null, values);
    } finally {
      running = false;
      pointers.forEach(function (p) {
        _free(p);
      });
    }
  }

  // A message that came while the module was busy (a send that delivered again) waits its turn.
  function drain() {
    while (queue.length && !running && !ended) {
      if (Module.formsWaiting) {
        var wake = Module.formsWaiting;
        Module.formsWaiting = null;
        running = true;
        try {
          wake(queue.shift());
        } finally {
          running = false;
        }
      } else {
        var text = queue.shift();
        var read = JSON.parse(text);
        call(Module._forms_deliver, [program, JSON.stringify(read[1]), read[0]]);
      }
    }
  }

  // Asked by the module's wait when it begins: a message already queued wakes it at once.
  Module.formsTakeQueued = function () {
    if (queue.length && Module.formsWaiting) {
      var wake = Module.formsWaiting;
      Module.formsWaiting = null;
      wake(queue.shift());
    }
  };

  Module.start = function (options) {
    if (program) throw new Error('forms: start() is called once a module');
    send = options.send;
    program = Module._forms_create();
    var journal = typeof options.journal === 'string' ? options.journal : '';
    call(Module._forms_start, [program, String(options.program), journal, Date.now()]);
    drain();
  };

  Module.deliver = function (message) {
    if (!program || ended) return;
    queue.push(entry(message));
    drain();
  };
})();
