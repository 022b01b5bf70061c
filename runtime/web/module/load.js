// The module's code is in this script (SINGLE_FILE): it is compiled from there. Left to itself
// emscripten would first fetch() it as a data: URL, which the page's policy (connect-src 'self')
// blocks and reports before the fallback decodes it.
Module.instantiateWasm = function (imports, receive) {
  WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports).then(
    function (output) {
      receive(output.instance, output.module);
    },
    function (error) {
      err('forms: the module did not compile: ' + error);
      abort(error);
    }
  );
  return {};
};
