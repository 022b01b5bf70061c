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

  // The message as the module reads it, and the page's time it came at: [at, JSON text].
  // JSON.stringify writes a lone surrogate as an escape, and the text is looked at for one rather
  // than every string of every message.
  function entry(message) {
    var text = JSON.stringify(message);
    if (/\\u[dD][89a-fA-F]/.test(text)) text = JSON.stringify(message, wellFormed);
    return [message.type === 'time' ? message.now : Date.now(), text];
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
      var next = queue.shift();
      if (Module.formsWaiting) {
        var wake = Module.formsWaiting;
        Module.formsWaiting = null;
        running = true;
        try {
          wake(next);
        } finally {
          running = false;
        }
      } else {
        // A time the page got wrong is refused from the message itself; this one only orders it.
        call(Module._forms_deliver, [program, next[1], isFinite(next[0]) ? +next[0] : 0]);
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

  // The journal as it stands, what start() takes after a reload; null before start.
  Module.journal = function () {
    if (!program) return null;
    var p = Module._forms_journal(program);
    if (!p) return null;
    try {
      return UTF8ToString(p);
    } finally {
      _free(p);
    }
  };
})();
