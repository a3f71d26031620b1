'use strict';
// The logic of tolvi-check: what to check, checking it on a pool, and the
// report. bin/tolvi-check parses the arguments and calls run().
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Checker } = require('./checker');
const { groupDiagnostics, uniqueDiagnostics, placeFailedIncludes } = require('./diagnostics');
const { IncludeResolver } = require('./index');
const { IncludeGraph } = require('./lsp/include-graph');
const {
  findProject, loadProject, readConfig, includeOptions, ProjectError, PROJECT_FILE, SETTINGS,
} = require('./project');
const { readFile } = require('./files');
const { formats } = require('./report');
const { version } = require('../package.json');

const USAGE = `usage: tolvi-check [options] FILE...
       tolvi-check [options] [--project PATH]

Loads each FILE as a script section named by its absolute path, builds them
together and prints every diagnostic of the AngelScript compiler. With no
FILE, checks each root of the project file ${PROJECT_FILE} found in the
current directory or its nearest parent, each as a module of its own.

options:
  --format FORMAT     text (gcc-style lines, the default), json, sarif or github
  --werror            warnings fail the check too
  --quiet             print errors only (and warnings, with --werror)
  --config FILE       check against this interface dump; 'standard' for the
                      one this package ships
  -D, --define WORD   define WORD for #if; may be repeated
  -I DIR, --include-path DIR
                      look for included files in DIR too, after the including
                      file's folder; DIR/** searches DIR's whole tree; may be
                      repeated
  --include-extension EXT
                      add EXT (.as) to an include without an extension
  --project PATH      the project file, or the folder that holds it
  --jobs N            checks run at once (default: the number of CPUs)
  --timeout MS        stop a check that takes longer (default 10000)
  -h, --help          show this help
  --version           show the version

exit status: 0 no errors, 1 errors, 2 bad usage, an unreadable file or a bad
project file or interface dump`;

// Bad usage, an unreadable file, a bad project: exit status 2.
class UsageError extends Error {}

function fail(message) {
  throw new UsageError(message);
}

function positive(option, value, what) {
  if (value === undefined) return undefined;
  const number = Number(value);
  if (!/^\d+$/.test(value) || !(number > 0) || number > 2 ** 31 - 1) {
    fail(`--${option} takes ${what}, not '${value}'`);
  }
  return number;
}

const cpus = () => (os.availableParallelism ? os.availableParallelism() : os.cpus().length);

function read(file) {
  try {
    return readFile(file);
  } catch (error) {
    return fail(error.message);
  }
}

// What to check: one module of the files named, or one per project root.
function plan(values, positionals) {
  const cwd = process.cwd();
  const defines = values.define;
  const config = values.config === undefined ? undefined : readConfig(values.config, cwd);
  const extension = values['include-extension'];
  if (extension !== undefined && !SETTINGS.includeExtension[0](extension)) {
    fail(`--include-extension takes an extension such as .as, not '${extension}'`);
  }
  const includes = includeOptions({
    includePaths: values['include-path'].length ? values['include-path'] : undefined,
    includeExtension: extension,
  }, cwd);
  if (positionals.length > 0) {
    if (values.project !== undefined) fail('--project cannot be used with FILE arguments');
    // A file's section is named by its absolute path, the path that an
    // #include of it resolves to; it is shown as it was given.
    const given = new Map();
    const sections = positionals.map((file) => {
      const name = path.resolve(file);
      if (!given.has(name)) given.set(name, file);
      return { name, code: read(file) };
    });
    return {
      checks: [sections], base: cwd, given, config, defines, includes, timeout: values.timeout, jobs: 1,
    };
  }
  let file = values.project === undefined ? findProject(cwd) : path.resolve(values.project);
  if (file === null) fail(`no files to check, and no ${PROJECT_FILE} in ${cwd} or a parent\n${USAGE}`);
  if (values.project !== undefined && fs.statSync(file, { throwIfNoEntry: false })?.isDirectory()) {
    file = path.join(file, PROJECT_FILE);
  }
  const project = loadProject(file);
  return {
    checks: project.roots.map((root, i) => [{ name: root, code: read(project.rootFiles[i]) }]),
    base: project.dir,
    given: new Map(),
    config: config === undefined ? project.config : config,
    defines: [...new Set([...project.defines, ...defines])],
    // Folders of the command line are searched first.
    includes: {
      includePaths: includes.includePaths || project.includePaths
        ? [...new Set([...includes.includePaths || [], ...project.includePaths || []])] : undefined,
      includeExtension: includes.includeExtension ?? project.includeExtension,
    },
    timeout: values.timeout === undefined ? project.timeout : values.timeout,
    jobs: values.jobs || project.jobs || Math.min(cpus(), project.roots.length),
    project: true,
  };
}

// "3/16 roots checked" on a terminal's stderr, once a check takes a second.
function progressLine(total) {
  if (!process.stderr.isTTY || total === 0) return { step() {}, end() {} };
  let done = 0;
  let shown = false;
  const show = () => {
    shown = true;
    process.stderr.write(`\r${done}/${total} roots checked`);
  };
  const timer = setTimeout(show, 1000);
  return {
    step() {
      done++;
      if (shown) show();
    },
    end() {
      clearTimeout(timer);
      if (shown) process.stderr.write('\r\x1b[K');
    },
  };
}

// For the sections of a check, the places of the `#include` lines that name
// a file: the includes the module follows from them, with its resolution,
// read when a failed include is to be placed.
function includePlaces({ includes, defines }) {
  const resolver = new IncludeResolver(includes);
  const live = new Set(defines);
  return (sections) => {
    let graph = null;
    let files;
    return (missing) => {
      if (!graph) {
        graph = new IncludeGraph({ resolve: (include, from) => resolver.resolve(include, from) });
        for (const { name, code } of sections) graph.set(name, code.toString(), 'given');
        const visit = (file) => graph.has(file) || graph.set(file, readText(file), 'read');
        files = new Set(sections.flatMap(({ name }) => [...graph.closure(name, { defines: live, visit })]));
      }
      return graph.sites(missing, files, live).map(({ from, include }) =>
        ({ section: from, row: include.line + 1, col: include.col }));
    };
  };
}

const readText = (file) => {
  try {
    return readFile(file).toString();
  } catch {
    return '';
  }
};

async function run(values, positionals) {
  if (values.help) {
    process.stdout.write(`${USAGE}\n`);
    return 0;
  }
  if (values.version) {
    process.stdout.write(`${version}\n`);
    return 0;
  }
  if (!Object.hasOwn(formats, values.format)) fail(`unknown format '${values.format}'\n${USAGE}`);
  values.timeout = positive('timeout', values.timeout, 'a positive number of milliseconds');
  values.jobs = positive('jobs', values.jobs, 'a positive number');

  const work = plan(values, positionals);
  const checker = new Checker({
    timeout: work.timeout, config: work.config, defines: work.defines, jobs: work.jobs, ...work.includes,
  });
  const progress = progressLine(work.project ? work.checks.length : 0);
  let perCheck;
  try {
    perCheck = await Promise.all(work.checks.map(async (sections) => {
      const messages = await checker.check(sections);
      progress.step();
      return messages;
    }));
  } finally {
    progress.end();
    checker.close();
  }

  // Roots in sorted order, the engine's order within each; a result that
  // several roots share is given once. In a project, what belongs to no
  // section (nothing built, a check stopped) is named by its root.
  const named = work.project
    ? perCheck.map((messages, i) => messages.map((m) => (m.section === '' ? { ...m, section: work.checks[i][0].name } : m)))
    : perCheck;
  const places = includePlaces(work);
  const results = uniqueDiagnostics(named.flatMap((messages, i) =>
    placeFailedIncludes(groupDiagnostics(messages), places(work.checks[i]))));
  const fails = (m) => m.type === 0 || (values.werror && m.type === 1);
  const failing = results.some(fails);
  // Quiet text and JSON are the failing lines alone; a CI format keeps
  // what explains each result.
  const lines = values.format === 'text' || values.format === 'json';
  const shown = values.quiet ? results.filter(fails).map((r) => (lines ? { ...r, related: [] } : r)) : results;
  const cwd = process.cwd();
  const name = (section) => {
    if (work.given.has(section)) return work.given.get(section);
    const relative = path.relative(cwd, section);
    return relative && !relative.startsWith(`..${path.sep}`) && !path.isAbsolute(relative) ? relative : section;
  };
  const colour = Boolean(process.stdout.isTTY) && !process.env.NO_COLOR;
  process.stdout.write(formats[values.format](shown, { name, colour, base: work.base }));
  return failing ? 1 : 0;
}

module.exports = { run, UsageError, ProjectError, USAGE };
