// The module's code is in this script (SINGLE_FILE): it is compiled from there. Left to itself
// emscripten would first fetch() it as a data: URL, which the page's policy (connect-src 'self')
// blocks and reports before the fallback decodes it.
Module.instantiateWasm = function (imports, receive) {
  var direct = directInvokes(imports);
  WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports).then(
    function (output) {
      receive(output.instance, output.module);
      direct(output.instance.exports);
    },
    function (error) {
      err('forms: the module did not compile: ' + error);
      abort(error);
    }
  );
  return {};
};

// Every call the C++ code makes that may throw leaves the module for a trampoline (invoke_*)
// that calls back in: hundreds a key. Emscripten's own come back in through the exports Asyncify
// wraps, which count the ways into the module so that a wait unwinds to the outermost; a
// trampoline only ever runs under one of those, so these call the function table directly, once
// the runtime is up. Those with 64-bit arguments (converted on the way) stay emscripten's, as do
// all where the runtime is not as expected.
function directInvokes(imports) {
  var save = null;
  var restore = null;
  var table = [];
  function fn(i) {
    return table[i] || (table[i] = wasmTable.get(i));
  }
  function failed(sp, e) {
    restore(sp);
    if (e !== e + 0) throw e;
    _setThrew(1, 0);
  }
  function trampoline(original) {
    return function (i, ...args) {
      if (!save) return original(i, ...args);
      var sp = save();
      try {
        return fn(i)(...args);
      } catch (e) {
        failed(sp, e);
      }
    };
  }
  var env = imports['env'] || imports['a'] || {};
  Object.keys(env).forEach(function (key) {
    var original = env[key];
    if (typeof original === 'function' && /^invoke_[vidf]+$/.test(original.name)) {
      env[key] = trampoline(original);
    }
  });
  // Given the module's own exports once it runs: the runtime's stackSave and stackRestore name
  // their wrapped exports once called, and those give the unwrapped.
  return function (exports) {
    if (typeof stackSave !== 'function' || typeof stackRestore !== 'function' ||
        typeof wasmTable !== 'object' || !wasmTable || typeof _setThrew !== 'function') {
      return;
    }
    stackRestore(stackSave());
    var s = null;
    var r = null;
    for (var name in Module['asm']) {
      if (Module['asm'][name] === stackSave) s = exports[name];
      if (Module['asm'][name] === stackRestore) r = exports[name];
    }
    if (typeof s === 'function' && typeof r === 'function') {
      restore = r;
      save = s;
    }
  };
}
