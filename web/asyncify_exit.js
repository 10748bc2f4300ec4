// Linked after each program's generated JavaScript (--post-js), in its scope.
//
// A main that has waited (Asyncify unwound it to give the browser its turn) returns into the
// rewinding machinery, which drops the value: the program would end without its exit status
// reaching Module.onExit. Once main has unwound, its eventual return is taken here and the
// program exits with it, as a main that never waited does.
//
// The converter's engine is linked with this script too but without Asyncify, and never waits:
// there is nothing to do for it.
(function () {
  if (typeof Asyncify === "undefined" || typeof callMain !== "function") {
    return;
  }
  var startMain = callMain;
  callMain = function (args) {
    var ret = startMain(args);
    if (Asyncify.currData) {
      Asyncify.whenDone().then(
        function (status) {
          try {
            exit(status | 0);
          } catch (e) {
            handleException(e);
          }
        },
        function () {
          // An exit() or abort on the way has already ended the program and told the page.
        });
    }
    return ret;
  };
})();
