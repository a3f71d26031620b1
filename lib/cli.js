'use strict';
// The logic of tolvi-check: what to check, checking it on a pool, and the
// report. bin/tolvi-check parses the arguments and calls run().
const fs = require('fs');
const path = require('path');
const { Checker, ConfigError } = require('./checker');
const { groupDiagnostics, shareRepeats, placeFailedIncludes, dropNothingBuilt } = require('./diagnostics');
const {
  engineFrom, findProject, loadProject, readConfigs, readPrelude, includeOptions, boundJobs, ProjectError, PROJECT_FILE, SETTINGS,
} = require('./project');
const { readFile, readOrEmpty, FileError } = require('./files');
const { formats, summary } = require('./report');
const { interfaceFromSource, sourceFiles } = require('./interface-from-source');
const { version } = require('../package.json');
const { ENGINES } = require('./engines');

const USAGE = `usage: tolvi-check [options] FILE...
       tolvi-check [options] [--project PATH]
       tolvi-check --print-interface SPEC...
       tolvi-check --interface-from-source FILE_OR_DIR...

With no FILE, checks each root of the project file ${PROJECT_FILE} found in
the current directory or its nearest parent, each as a module of its own.
Each FILE is checked as a root of the project found above it, with the
project's settings; the files that no project holds (all of them, with
--no-project) are loaded as sections named by their absolute paths and built
together. Prints every diagnostic of the AngelScript compiler.

options:
  --format FORMAT     text (gcc-style lines, the default), json, sarif or github
  --werror            warnings fail the check too
  --quiet             print errors only (and warnings, with --werror)
  --config FILE       check against this interface dump or declaration file;
                      'standard' for the one this package ships; may be
                      repeated, applied in order
  --prelude FILE      compile the script FILE into every module, before its
                      own sections, as the host adds its code; may be
                      repeated, in order
  --print-interface   print the interface of the SPECs (dumps, declaration
                      files, 'standard') as one declaration file
  --interface-from-source
                      print the declaration file that the registration calls
                      in the C and C++ files (and folders) register; -D words
                      choose the branches of #if; calls it cannot read are
                      listed in it, with where and why
  -D, --define WORD   define WORD for #if; may be repeated
  -I DIR, --include-path DIR
                      look for included files in DIR too, after the including
                      file's folder; DIR/** searches DIR's whole tree; may be
                      repeated
  --include-extension EXT
                      add EXT (.as) to an include without an extension
  --engine VERSION    check with this AngelScript release (2.38.0), or the
                      newest of a line (2.38); default 2.34.0. A folder (a
                      host's angelscript/, with include/ and source/) is
                      built into an engine of its own, once
  --confine-includes  includes may reach only the project's folder (without
                      a project, the current directory) and the include
                      folders; for checking code you do not trust
  --project PATH      the project file, or the folder that holds it; with
                      FILE arguments, the project whose settings they take
  --no-project        use no project file; check the FILE arguments alone
  --jobs N            checks run at once (default and most: the number of CPUs)
  --timeout MS        stop a check that takes longer (default 10000)
  -h, --help          show this help
  --version           show the version

exit status: 0 no errors, 1 errors, 2 bad usage, an unreadable file or a bad
project file, interface dump or declaration file`;

// Bad usage: exit status 2, with a pointer to --help.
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

// What --engine names: a release or its line, or (a value with a slash, or
// a folder) a host's AngelScript folder, built here once.
function engineOption(value) {
  if (value === undefined) return undefined;
  const folder = /[/\\]/.test(value) || fs.statSync(value, { throwIfNoEntry: false })?.isDirectory();
  try {
    return engineFrom(folder ? { path: value } : value, process.cwd());
  } catch (error) {
    if (folder) throw new ProjectError(`--engine ${value}: ${error.message}`);
    fail(`--engine takes an AngelScript release or its major.minor (known: ${ENGINES.join(', ')}), ` +
      `or a host's AngelScript folder, not '${value}'`);
  }
  return undefined;
}

// The project file that --project names: the file, or the one in the folder.
function namedProject(spec) {
  const file = path.resolve(spec);
  return fs.statSync(file, { throwIfNoEntry: false })?.isDirectory() ? path.join(file, PROJECT_FILE) : file;
}

// The settings of one checker: the command line's options over a project's.
function settings(options, project, roots) {
  if (!project) return { ...options, jobs: options.jobs || 1 };
  const { includePaths, includeExtension } = options;
  return {
    config: options.config === undefined ? project.config : options.config,
    prelude: options.prelude === undefined ? project.prelude : options.prelude,
    defines: [...new Set([...project.defines, ...options.defines])],
    // Folders of the command line are searched first.
    includePaths: includePaths || project.includePaths
      ? [...new Set([...includePaths || [], ...project.includePaths || []])] : undefined,
    includeExtension: includeExtension ?? project.includeExtension,
    engine: options.engine ?? project.engine,
    includeWithin: project.includeWithin,
    timeout: options.timeout === undefined ? project.timeout : options.timeout,
    jobs: options.jobs || project.jobs || boundJobs(roots),
  };
}

// The checks of a project's roots `sections` ({ name, code }), in groups of
// the same settings: a root of an entry of "roots" with settings of its own
// is checked with those, the others with the project's.
function projectGroups(options, project, sections) {
  const groups = new Map(); // the root's settings -> group
  const read = new Map(); // config or prelude (read once per project) -> its number
  const number = (entries) => {
    if (!read.has(entries)) read.set(entries, read.size);
    return read.get(entries);
  };
  for (const section of sections) {
    const own = project.checks.find((check) => check.root === section.name) || project;
    const key = JSON.stringify([number(own.config), number(own.prelude), own.defines, own.includePaths,
      own.includeExtension, own.includeWithin, own.engine]);
    if (!groups.has(key)) groups.set(key, { own, checks: [] });
    groups.get(key).checks.push({ root: section.name, sections: [section] });
  }
  // The processes are shared out between the groups by their sizes, so that
  // together they are no more than one pool would be.
  const jobs = settings(options, project, sections.length).jobs;
  return [...groups.values()].map(({ own, checks }) => ({
    settings: {
      ...settings(options, { ...project, ...own }, checks.length),
      jobs: Math.max(1, Math.min(checks.length, Math.round((jobs * checks.length) / sections.length))),
    },
    checks,
  }));
}

// What to check: groups of checks that share a checker's settings. A check
// is a list of sections; `root` names what belongs to no section, `given`
// how the command line named a file, `loops` the links a project's globs
// matched and skipped, since they loop.
function plan(values, files) {
  const cwd = process.cwd();
  const extension = values['include-extension'];
  if (extension !== undefined && !SETTINGS.includeExtension[0](extension)) {
    fail(`--include-extension takes an extension such as .as, not '${extension}'`);
  }
  const engine = engineOption(values.engine);
  const options = {
    config: values.config.length === 0 ? undefined : readConfigs(values.config, cwd, engine),
    prelude: values.prelude.length === 0 ? undefined : readPrelude(values.prelude, cwd),
    defines: values.define,
    ...includeOptions({
      includePaths: values['include-path'].length ? values['include-path'] : undefined,
      includeExtension: extension,
    }, cwd),
    engine,
    // Confined without a project, includes may reach the current directory.
    includeWithin: values['confine-includes'] ? [cwd] : undefined,
    timeout: values.timeout,
    jobs: values.jobs && boundJobs(values.jobs),
  };
  const confineIncludes = values['confine-includes'];
  if (values['no-project'] && values.project !== undefined) fail('--project and --no-project cannot be used together');
  if (files.length === 0) {
    if (values['no-project']) fail('no files to check');
    const file = values.project === undefined ? findProject(cwd) : namedProject(values.project);
    if (file === null) fail(`no files to check, and no ${PROJECT_FILE} in ${cwd} or a parent`);
    const project = loadProject(file, { confineIncludes });
    const sections = project.roots.map((root, i) => ({ name: root, code: readFile(project.rootFiles[i]) }));
    return { given: new Map(), groups: projectGroups(options, project, sections), loops: project.loops };
  }

  // A file's section is named by its absolute path, the path that an
  // #include of it resolves to; it is shown as it was given.
  const given = new Map();
  const byProject = new Map(); // project file, or null for none -> sections
  const named = values.project === undefined ? undefined : namedProject(values.project);
  for (const file of files) {
    const name = path.resolve(file.toString());
    if (given.has(name)) continue;
    given.set(name, file.toString());
    const project = values['no-project'] ? null : named || findProject(path.dirname(name));
    if (!byProject.has(project)) byProject.set(project, []);
    byProject.get(project).push({ name, code: readFile(file) });
  }
  const groups = [...byProject].flatMap(([file, sections]) => {
    if (file === null) return [{ settings: settings(options, null), checks: [{ root: null, sections }] }];
    return projectGroups(options, loadProject(file, { confineIncludes }), sections);
  });
  // Only the files given are checked: what the globs skipped is no matter.
  return { given, groups, loops: [] };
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
// read when a failed include is to be placed. Only then are the module and
// the include graph loaded in this process: most checks place none, and
// loading them would add to every start.
function includePlaces({ includePaths, includeExtension, includeWithin, defines }) {
  let resolver = null;
  const live = new Set(defines);
  return (sections) => {
    let graph = null;
    let files;
    return (missing) => {
      if (!graph) {
        const { IncludeResolver } = require('./index');
        const { IncludeGraph } = require('./include-graph');
        resolver = resolver || new IncludeResolver({ includePaths, includeExtension, includeWithin });
        graph = new IncludeGraph({ resolve: (include, from) => resolver.resolve(include, from) });
        for (const { name, code } of sections) graph.set(name, code.toString(), 'given');
        // What confined includes may not reach is not read here either.
        const visit = (file) => graph.has(file) ||
          graph.set(file, resolver.reaches(file) ? readOrEmpty(file).toString() : '', 'read');
        files = new Set(sections.flatMap(({ name }) => [...graph.closure(name, { defines: live, visit })]));
      }
      return graph.sites(missing, files, live).map(({ from, include }) =>
        ({ section: from, row: include.line + 1, col: include.col }));
    };
  };
}

// Each check's messages, in the order of the checks, and what the configs
// say of their own entries. A config the engine refuses (in the checkers'
// processes) is a ProjectError naming its file and line.
async function checkAll(groups, progress) {
  const checkers = groups.map(({ settings: s }) => new Checker(s));
  try {
    const perCheck = await Promise.all(groups.flatMap((group, g) => group.checks.map(async ({ sections }) => {
      const messages = await checkers[g].check(sections);
      progress.step();
      return messages;
    })));
    const notes = await Promise.all(checkers.map((checker, g) =>
      (groups[g].settings.config === undefined ? [] : checker.configMessages())));
    return { perCheck, notes: notes.flat() };
  } catch (error) {
    throw error instanceof ConfigError ? new ProjectError(error.message) : error;
  } finally {
    progress.end();
    for (const checker of checkers) checker.close();
  }
}

// The interface of config entries, as one declaration file, configured in
// a checker's process as for a check.
async function printInterface(specs, engine) {
  if (specs.length === 0) fail('--print-interface takes at least one SPEC');
  const checker = new Checker({ config: readConfigs(specs, process.cwd(), engine), engine });
  try {
    process.stdout.write(await checker.printInterface());
  } catch (error) {
    // The engine's refusal names its place; a checker process that died
    // on the config is said as it is.
    throw new ProjectError(error instanceof ConfigError ? error.message : `cannot print the interface: ${error.message}`);
  } finally {
    checker.close();
  }
  return 0;
}

// A file as text output names it: relative to `cwd` when it lies inside.
function shortName(cwd, file) {
  const relative = path.relative(cwd, file);
  return relative && !relative.startsWith(`..${path.sep}`) && !path.isAbsolute(relative) ? relative : file;
}

// The declaration file that the host's registration calls in `paths`
// register, on stdout; how many calls it could not read, on stderr.
function writeInterfaceFromSource(paths, defines) {
  if (paths.length === 0) fail('--interface-from-source takes at least one FILE or folder');
  let files;
  try {
    files = sourceFiles(paths);
  } catch (error) {
    if (error.code !== 'ENOENT') throw error;
    throw new FileError(error.file, 'no such file or folder', 'ENOENT');
  }
  const { text, unread } = interfaceFromSource(files.map((file) => ({ name: file, text: readFile(file).toString('latin1') })),
    { defines });
  process.stdout.write(text);
  if (unread.length) {
    process.stderr.write(`tolvi-check: ${unread.length} registration call${unread.length === 1 ? '' : 's'} could not ` +
      'be read; each is listed at the top of the output with where and why\n');
  }
  return 0;
}

// The folder that relative paths in a report start from: the top of the git
// work tree holding `dir`, where code scanning looks for them, else `dir`.
function reportBase(dir) {
  for (let at = dir; ; at = path.dirname(at)) {
    if (fs.existsSync(path.join(at, '.git'))) return at;
    if (path.dirname(at) === at) return dir;
  }
}

async function run(values, files) {
  if (values.help) {
    process.stdout.write(`${USAGE}\n`);
    return 0;
  }
  if (values.version) {
    process.stdout.write(`${version}\n`);
    return 0;
  }
  if (!Object.hasOwn(formats, values.format)) fail(`--format takes text, json, sarif or github, not '${values.format}'`);
  values.timeout = positive('timeout', values.timeout, 'a positive number of milliseconds');
  values.jobs = positive('jobs', values.jobs, 'a positive number');
  for (const word of values.define) {
    if (word === '' || /\s/.test(word)) fail(`--define takes a word for #if, not '${word}'`);
  }

  if (values['print-interface']) return printInterface([...values.config, ...files.map(String)], engineOption(values.engine));
  if (values['interface-from-source']) return writeInterfaceFromSource(files.map(String), values.define);
  const work = plan(values, files);
  const cwd = process.cwd();
  for (const link of work.loops) {
    process.stderr.write(`tolvi-check: skipped ${shortName(cwd, link)}: a symbolic link that loops\n`);
  }
  const checks = work.groups.flatMap((group) => {
    const places = includePlaces(group.settings);
    const prelude = group.settings.prelude || [];
    return group.checks.map((check) => ({ ...check, places: places([...prelude, ...check.sections]) }));
  });
  const { perCheck, notes } = await checkAll(work.groups,
    progressLine(checks.some((c) => c.root !== null) ? checks.length : 0));

  // Roots in sorted order, the engine's order within each; a result that
  // several roots, or several classes, share is given once. What belongs to
  // no section (a check stopped) is named by its root; an empty root is no
  // error.
  const named = perCheck.map((messages, i) => {
    const { root } = checks[i];
    const kept = dropNothingBuilt(messages);
    return root === null ? kept : kept.map((m) => (m.section === '' ? { ...m, section: root } : m));
  });
  const results = shareRepeats([...notes.map((note) => ({ ...note, related: [] })), ...named.flatMap((messages, i) =>
    placeFailedIncludes(groupDiagnostics(messages), checks[i].places))]);
  const fails = (m) => m.type === 0 || (values.werror && m.type === 1);
  const failing = results.some(fails);
  // Quiet text and JSON are the failing lines alone; a CI format keeps
  // what explains each result.
  const lines = values.format === 'text' || values.format === 'json';
  const shown = values.quiet ? results.filter(fails).map((r) => (lines ? { ...r, related: [] } : r)) : results;
  const names = new Map(work.given);
  const name = (section) => {
    if (!names.has(section)) names.set(section, shortName(cwd, section));
    return names.get(section);
  };
  const colour = Boolean(process.stdout.isTTY) && !process.env.NO_COLOR;
  let output = formats[values.format](shown, { name, colour, base: reportBase(cwd) });
  if (values.format === 'text') output += summary(shown, { werror: values.werror });
  process.stdout.write(output);
  return failing ? 1 : 0;
}

module.exports = { run, UsageError, ProjectError, FileError, USAGE };
