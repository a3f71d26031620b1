import type { ConfigEntry } from './index';

/** A project file or an interface file that cannot be used; the message names the file and the reason. */
export declare class ProjectError extends Error {
  name: 'ProjectError';
  /** Where in the file the fault lies: row from 1, byte column from 1; 0 when not known. */
  row: number;
  col: number;
}

/** A root and the settings it is checked with: the project's, or those of its entry of "roots". */
export interface RootCheck {
  root: string;
  /** The path to read it by: a Buffer for a name that is not UTF-8. */
  file: string | Uint8Array;
  config: ConfigEntry[] | undefined;
  /** Script code compiled into the root's module before it, each file read as its bytes. */
  prelude: Array<{ name: string; code: Uint8Array }> | undefined;
  defines: string[];
  includePaths: string[] | undefined;
  includeExtension: string | undefined;
  /** Confined, the project's folder: includes may reach it and the include paths only. */
  includeWithin?: string[];
}

export interface Project {
  /** The project file's absolute path. */
  file: string;
  /** Its folder, which its paths are relative to. */
  dir: string;
  /** The root scripts' absolute paths, sorted (a byte of a name that is not UTF-8 as U+FFFD). */
  roots: string[];
  /** The same roots as paths to read them by: a Buffer for a name that is not UTF-8. */
  rootFiles: Array<string | Uint8Array>;
  /** Each root with its settings, in the order of `roots`. */
  checks: RootCheck[];
  /** Paths the root globs match that are symbolic links that loop: skipped, sorted. */
  loops: string[];
  /** The project's interface, its entries named by their absolute paths. */
  config: ConfigEntry[] | undefined;
  prelude: Array<{ name: string; code: Uint8Array }> | undefined;
  defines: string[];
  timeout: number | undefined;
  jobs: number | undefined;
  /** The folders includes are looked for in, absolute; a searched tree ends in "/**". */
  includePaths: string[] | undefined;
  /** Added to an include without an extension. */
  includeExtension: string | undefined;
  /** Confined, the project's folder: includes may reach it and the include paths only. */
  includeWithin: string[] | undefined;
}

export declare const PROJECT_FILE: 'tolvi.json';
/** The nearest tolvi.json in startDir or one of its parents, or null. */
export declare function findProject(startDir: string): string | null;
/** Reads and checks a project file; throws ProjectError. */
export interface LoadProjectOptions {
  /** At most this many files and folders read by the root globs; past it a ProjectError. */
  rootEntries?: number;
  /**
   * Includes may reach only the project's folder and its include paths, and
   * every file the project names must lie in its folder, links followed; as
   * the project's own `confineIncludes`.
   */
  confineIncludes?: boolean;
}
export declare function loadProject(file: string, options?: LoadProjectOptions): Project;
/**
 * The text of a dump or declaration file: 'standard' (the standard add-ons'
 * interface for `engine`, a release or major.minor) or a path relative to
 * baseDir; throws ProjectError.
 */
export declare function readConfig(spec: string, baseDir: string, engine?: string): string;
/** The entries of a config, one spec or a list of them, as a Database takes them; throws ProjectError. */
export declare function readConfigs(specs: string | readonly string[], baseDir: string, engine?: string): ConfigEntry[];
/** The sections of a prelude, one path or a list of them relative to baseDir; throws ProjectError. */
export declare function readPrelude(specs: string | readonly string[], baseDir: string): Array<{ name: string; code: Uint8Array }>;
/**
 * `includePaths` and `includeExtension` for the module, the folders made
 * absolute from baseDir; throws ProjectError for a folder that does not exist.
 */
export declare function includeOptions(
  settings: { includePaths?: readonly string[]; includeExtension?: string },
  baseDir: string): { includePaths?: string[]; includeExtension?: string };
/** How many checks may run at once for a `jobs` setting: at least 1, at most the CPUs. */
export declare function boundJobs(jobs: number): number;
/**
 * The checker's settings as a project file and an editor's settings give
 * them: for each, a test of its value and what the test wants, in words.
 */
export declare const SETTINGS: Readonly<Record<string, readonly [(value: unknown) => boolean, string]>>;
/**
 * The engine an `engine` setting names: a release or major.minor, or a
 * host's own build given by its folders (relative to baseDir).
 */
export declare function engineFrom(value: unknown, baseDir: string): string;
