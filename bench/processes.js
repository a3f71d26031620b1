'use strict';
// The processes below one, with their resident memory, read off /proc.
const fs = require('fs');

function descendants(pid) {
  const found = [];
  const walk = (parent) => {
    for (const entry of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const status = fs.readFileSync(`/proc/${entry}/status`, 'utf8');
        if (Number(/^PPid:\s+(\d+)/m.exec(status)[1]) !== parent) continue;
        const kib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(status)[1]) * 1024;
        found.push({ pid: Number(entry), rss: kib('VmRSS'), peak: kib('VmHWM') });
        walk(Number(entry));
      } catch {
        // gone meanwhile
      }
    }
  };
  walk(pid);
  return found;
}

module.exports = { descendants };
