'use strict';
// The process behind a Checker: one fresh Database per check.
const { Worker } = require('worker_threads');
const { Database } = require('./index');

// A check can keep this thread busy for a long time. Should the parent die
// meanwhile, this watchdog on a thread of its own ends the process.
const watchdog = new Worker(`
  const parent = ${process.ppid};
  setInterval(() => {
    if (process.ppid !== parent) process.kill(process.pid, 'SIGKILL');
  }, 500);
`, { eval: true });
watchdog.unref();

process.on('message', ({ sections }) => {
  try {
    const db = new Database();
    for (const { name, code } of sections) db.loadScript(name, code);
    db.build();
    process.send({ messages: db.messages() });
  } catch (error) {
    process.send({ error: String(error && error.message) });
  }
});
process.send({ ready: true });
