'use strict';
// The language server and the CLI on the oldest Node.js that package.json
// accepts, which scripts/setup.sh installs under deps/.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { Client } = require('./lsp-client');
const { fixtureDir } = require('./helpers');

const root = path.join(__dirname, '..');
const wanted = require('../package.json').engines.node.replace(/^>=/, '');
const version = wanted.split('.').length < 3 ? `${wanted}.0` : wanted;
const arch = { x64: 'x64', arm64: 'arm64' }[process.arch];
const node = path.join(root, 'deps', `node-${version}`, 'node_modules', `node-linux-${arch}`, 'bin', 'node');

test(`the language server and tolvi-check run on Node.js ${version}`, async () => {
  assert.ok(fs.existsSync(node), `${node} is missing: scripts/setup.sh installs it`);
  assert.strictEqual(spawnSync(node, ['--version'], { encoding: 'utf8' }).stdout, `v${version}\n`);
  const dir = fixtureDir({
    'tolvi.json': '{"roots":["main.as"],"defines":["GAME"]}',
    'main.as': '#include "lib.as"\nvoid main() { lib(); }\n',
    'lib.as': '#if GAME\nvoid lib() { nope; }\n#endif\n',
  });
  const client = new Client({ node });
  try {
    await client.initialize({ folder: dir });
    await client.open(`${dir}/lib.as`, fs.readFileSync(`${dir}/lib.as`, 'utf8'));
    const [error] = await client.waitFor(`${dir}/lib.as`, (d) => d.length > 0);
    assert.strictEqual(error.message, "No matching symbol 'nope'");
  } catch (error) {
    client.kill();
    throw error;
  }
  assert.strictEqual(await client.shutdown(), 0);

  const cli = spawnSync(node, [path.join(root, 'bin', 'tolvi-check')], { cwd: dir, encoding: 'utf8' });
  assert.strictEqual(cli.stderr, '');
  assert.match(cli.stdout, /lib\.as:2:14: error: No matching symbol 'nope'/);
  assert.strictEqual(cli.status, 1);
});
