'use strict';
// The CPUs this process may run on: os.availableParallelism where Node has
// it (18.14 and later), else the machine's CPUs (none listed in some
// containers).
const os = require('os');

const availableCpus = () => (os.availableParallelism ? os.availableParallelism() : os.cpus().length || 1);

module.exports = { availableCpus };
