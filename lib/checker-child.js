'use strict';
// The process behind a Checker. One Database, configured once, serves every
// check: reset() gives it a fresh module, so no engine is created (and
// configured from its dump) per check, and memory stays flat.
const { Worker } = require('worker_threads');
const { Database } = require('./index');
const { encodeDiagnostics } = require('./wire');

// A check can keep this thread busy for a long time. Should the parent die
// meanwhile, this watchdog on a thread of its own ends the process. It is
// started once the process has told its parent it is ready, before the first
// check, so that its boot is not in the way of the process's own.
function startWatchdog() {
  const parent = process.ppid;
  const watchdog = new Worker(`
    setInterval(() => {
      if (process.ppid !== ${parent}) process.kill(process.pid, 'SIGKILL');
    }, 500);
  `, { eval: true });
  watchdog.unref();
}

// An answer that finds its parent gone has nobody to go to: the process ends
// quietly instead of dying of a write to a closed channel.
const reply = (message) => process.send(message, (error) => {
  if (error) process.exit(0);
});
process.on('disconnect', () => process.exit(0));

const key = (m) => `${m.type}\0${m.row}\0${m.col}\0${m.section}\0${m.message}`;

// What loading reported, then what the build reported. A build begins by
// repeating the refusals made while loading; those are given once. With
// `symbols`, what the compiler resolved comes along, packed: typed arrays
// cross to the parent far quicker than the objects made of them.
function check(db, sections, symbols) {
  for (const { name, code } of sections) db.loadScript(name, code);
  const loading = db.messages();
  db.build({ symbols });
  const built = db.messages();
  const seen = new Set(loading.map(key));
  let repeated = 0;
  while (repeated < built.length && seen.has(key(built[repeated]))) repeated++;
  const messages = loading.concat(built.slice(repeated));
  return symbols ? { messages, symbols: db.symbols({ packed: true }) } : { messages };
}

let db = null;
process.on('message', (request) => {
  try {
    if (request.engine) {
      try {
        db = new Database(request.engine);
      } catch (error) {
        // The engine's refusal of the config, with where each refused
        // declaration is.
        const { section, row, col, refusals } = error;
        reply({
          error: String(error.message),
          refusal: typeof section === 'string' ? { section, row, col, refusals } : undefined,
        });
        return;
      }
      reply({ ready: true });
      startWatchdog();
    } else if (db === null) {
      // Sent behind a config the engine refused: the parent has stopped
      // this process already.
    } else if (request.print) {
      reply({ printed: db.printInterface() });
    } else if (request.configMessages) {
      reply({ configMessages: db.configMessages() });
    } else {
      try {
        const { messages, symbols } = check(db, request.sections, Boolean(request.symbols));
        reply({ messages: encodeDiagnostics(messages), symbols });
      } finally {
        // Discarding the module is done while the answer travels, not when
        // the next check waits. With nothing loaded, the build only clears
        // this check's messages.
        db.reset();
        db.build();
      }
    }
  } catch (error) {
    reply({ error: String(error && error.message) });
  }
});
