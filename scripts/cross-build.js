'use strict';
// Cross-compiles the native module for another system with Debian's
// toolchains, into prebuilds/<platform>-<arch>/node.napi.node, where
// node-gyp-build finds it:
//
//   node scripts/cross-build.js win32-x64     (mingw-w64)
//   node scripts/cross-build.js linux-arm64   (the aarch64 cross g++)
//   node scripts/cross-build.js wasm32        (emscripten: prebuilds/wasm32/
//                                             tolvi.js and tolvi.wasm, which
//                                             lib/wasm loads where no native
//                                             module fits)
//
// Objects are kept under build-cross/<target>/<release>/ and rebuilt when their source
// or any header is newer. On Windows the module takes N-API from whatever
// process loads it (node.exe, or an editor's own executable such as
// Code.exe): a module linked to node.exe by name fails in a host of another
// name, so the N-API functions are resolved from the host at load instead.
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.join(__dirname, '..');
const targets = {
  'win32-x64': { cxx: 'x86_64-w64-mingw32-g++-posix', nm: 'x86_64-w64-mingw32-nm',
    strip: 'x86_64-w64-mingw32-strip', package: 'g++-mingw-w64-x86-64-posix' },
  'linux-arm64': { cxx: 'aarch64-linux-gnu-g++', strip: 'aarch64-linux-gnu-strip',
    package: 'g++-aarch64-linux-gnu' },
  wasm32: { cxx: 'em++', package: 'emscripten' },
};

const target = process.argv[2];
const toolchain = targets[target];
if (!toolchain) {
  console.error(`usage: cross-build.js ${Object.keys(targets).join('|')}`);
  process.exit(2);
}
const windows = target.startsWith('win32');
const wasm = target === 'wasm32';

function lines(command, args) {
  return execFileSync(command, args, { cwd: root, encoding: 'utf8' }).split('\n').filter(Boolean);
}

const sdk = lines(process.execPath, [path.join(__dirname, 'sdk.js')])[0];
const napiInclude = require('node-addon-api').include_dir;
const nodeInclude = path.join(path.resolve(process.execPath, '..', '..'), 'include', 'node');
// Objects are kept apart for each engine release the default has been.
const work = path.join(root, 'build-cross', target, path.basename(path.dirname(sdk)));
fs.mkdirSync(work, { recursive: true });

// In WebAssembly no script function is ever called natively, so the engine
// needs no calling conventions of its own; C++ exceptions are wasm's own.
const common = ['-O2', '-DNDEBUG', '-std=gnu++17', '-fvisibility=hidden',
  ...(windows || wasm ? [] : ['-fPIC']),
  ...(wasm ? ['-DAS_MAX_PORTABILITY', '-fwasm-exceptions'] : []),
  `-I${sdk}/angelscript/include`, `-I${sdk}/add_on/scriptbuilder`, `-I${sdk}/add_on/scripthelper`];
const engineFlags = [...common, '-w', '-include', path.join(root, 'server/src/engine/vsnprintf_once.h')];
// NAPI_EXTERN left empty: the functions are plain externals here, which the
// Windows stubs define.
const bindingFlags = [...common, '-DNAPI_VERSION=8', '-DNAPI_CPP_EXCEPTIONS',
  '-DNODE_API_SWALLOW_UNTHROWABLE_EXCEPTIONS', ...(windows || wasm ? ['-DNAPI_EXTERN='] : []),
  `-I${napiInclude}`, `-I${nodeInclude}`, '-Wno-cast-function-type'];

const engineSources = [...lines(process.execPath, [path.join(__dirname, 'sdk.js'), '--sources']),
  'server/src/engine/vsnprintf_once.cpp'].map((file) => path.resolve(root, file));
const bindingSources = fs.readdirSync(path.join(root, 'server/src/src'))
  .filter((name) => name.endsWith('.cpp')).sort()
  .map((name) => path.join(root, 'server/src/src', name));

function newestHeader() {
  let newest = 0;
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.name.endsWith('.h')) newest = Math.max(newest, fs.statSync(file).mtimeMs);
    }
  };
  walk(path.join(sdk, 'angelscript'));
  walk(path.join(sdk, 'add_on'));
  walk(path.join(root, 'server/src'));
  return newest;
}

function compileAll(jobs) {
  const headers = newestHeader();
  const pending = jobs.filter(({ source, object }) => !fs.existsSync(object) ||
    Math.max(fs.statSync(source).mtimeMs, headers) > fs.statSync(object).mtimeMs);
  const limit = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
  let failed = false;
  return new Promise((resolve, reject) => {
    let running = 0;
    const next = () => {
      if (pending.length === 0 && running === 0) {
        if (failed) reject(new Error('compilation failed'));
        else resolve();
        return;
      }
      while (!failed && pending.length > 0 && running < limit) {
        const job = pending.shift();
        running++;
        const child = spawn(toolchain.cxx, [...job.flags, '-c', job.source, '-o', job.object],
          { stdio: 'inherit' });
        child.on('error', (error) => { failed = true; console.error(error.message); });
        child.on('close', (code) => {
          running--;
          if (code !== 0) failed = true;
          next();
        });
      }
    };
    next();
  });
}

// The assembler trampolines and the table they jump through: one entry per
// N-API function the objects call, filled from the host process before any
// static initialiser (the module registers itself from one) runs.
function writeWindowsStubs(objects) {
  const names = [...new Set(lines(toolchain.nm, ['-u', ...objects])
    .map((line) => line.trim().split(/\s+/).pop())
    .filter((name) => /^(napi|node_api)_/.test(name)))].sort();
  const stub = path.join(work, 'napi-host.c');
  fs.writeFileSync(stub, [
    '// Generated by scripts/cross-build.js: N-API taken from the host process.',
    '#include <windows.h>',
    `static const char* const names[${names.length}] = {`,
    ...names.map((name) => `  "${name}",`),
    '};',
    `void* tolvi_napi_slots[${names.length}];`,
    '// Stands for a function the host lacks: napi_generic_failure.',
    'static int missing(void) { return 9; }',
    '__attribute__((constructor(101))) static void resolve(void) {',
    '  HMODULE host = GetModuleHandleW(NULL);',
    `  for (int i = 0; i < ${names.length}; i++) {`,
    '    FARPROC found = GetProcAddress(host, names[i]);',
    '    tolvi_napi_slots[i] = found ? (void*)found : (void*)missing;',
    '  }',
    '}',
    '__asm__(".text\\n"',
    ...names.map((name, i) =>
      `  ".globl ${name}\\n${name}: jmp *tolvi_napi_slots+${8 * i}(%rip)\\n"`),
    ');',
    '',
  ].join('\n'));
  const object = path.join(work, 'napi-host.o');
  execFileSync(toolchain.cxx.replace('g++', 'gcc'), ['-O2', '-c', stub, '-o', object], { stdio: 'inherit' });
  return object;
}

// The instance and the glue that loads it. Node-API comes from lib/wasm's
// own functions at instantiation. The engine's stack is memory of the
// instance's own, large enough for the nesting the module allows.
function linkWasm(objects, out) {
  execFileSync('em++', [...objects, '-O2', '-fwasm-exceptions', '-o', path.join(out, 'tolvi.js'),
    '-sMODULARIZE=1', '-sEXPORT_NAME=createTolvi', '-sENVIRONMENT=node', '-sNODERAWFS=1',
    '-sWASM_ASYNC_COMPILATION=0', '-sALLOW_MEMORY_GROWTH=1', '-sTOTAL_STACK=268435456',
    '-sINITIAL_MEMORY=335544320', '-sERROR_ON_UNDEFINED_SYMBOLS=0', '-sEXPORTED_FUNCTIONS=_malloc,_free',
    '-sINVOKE_RUN=0', '-sEXIT_RUNTIME=0'],
  // emcc's optimizer needs acorn, which Debian keeps out of Node's path.
  { stdio: 'inherit', env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });
  console.log(path.relative(root, path.join(out, 'tolvi.wasm')));
}

async function main() {
  try {
    execFileSync(toolchain.cxx, ['--version'], { stdio: 'ignore' });
  } catch {
    console.error(`cross-build: ${toolchain.cxx} is missing (Debian's ${toolchain.package})`);
    process.exit(1);
  }
  const jobs = [
    ...engineSources.map((source) => ({ source, flags: engineFlags })),
    ...bindingSources.map((source) => ({ source, flags: bindingFlags })),
  ].map((job) => ({ ...job, object: path.join(work, 'obj', `${path.basename(job.source, '.cpp')}.o`) }));
  fs.mkdirSync(path.join(work, 'obj'), { recursive: true });
  await compileAll(jobs);
  const objects = jobs.map((job) => job.object);
  if (windows) objects.push(writeWindowsStubs(objects));

  const out = path.join(root, 'prebuilds', target);
  fs.mkdirSync(out, { recursive: true });
  if (wasm) {
    linkWasm(objects, out);
    return;
  }
  const module = path.join(out, 'node.napi.node');
  const link = windows
    // Everything static, so that the module needs no mingw DLL beside it.
    ? ['-shared', '-static', '-static-libgcc', '-static-libstdc++', '-Wl,--exclude-all-symbols', '-lsynchronization']
    : ['-shared', '-static-libstdc++', '-static-libgcc', '-Wl,--exclude-libs,ALL', '-lpthread'];
  execFileSync(toolchain.cxx, [...objects, ...link, '-o', module], { stdio: 'inherit' });
  execFileSync(toolchain.strip, [module], { stdio: 'inherit' });
  console.log(path.relative(root, module));
}

main().catch((error) => {
  console.error(`cross-build: ${error.message}`);
  process.exit(1);
});
