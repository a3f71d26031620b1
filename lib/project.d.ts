/** A project file or an interface dump that cannot be used; the message names the file and the reason. */
export declare class ProjectError extends Error {
  name: 'ProjectError';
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
  /** The text of the interface dump, when the project names one. */
  config: string | undefined;
  /** The dump's absolute path. */
  configPath: string | undefined;
  defines: string[];
  timeout: number | undefined;
  jobs: number | undefined;
  /** The folders includes are looked for in, absolute; a searched tree ends in "/**". */
  includePaths: string[] | undefined;
  /** Added to an include without an extension. */
  includeExtension: string | undefined;
}

export declare const PROJECT_FILE: 'tolvi.json';
/** The nearest tolvi.json in startDir or one of its parents, or null. */
export declare function findProject(startDir: string): string | null;
/** Reads and checks a project file; throws ProjectError. */
export declare function loadProject(file: string): Project;
/** The text of an interface dump: 'standard' or a path relative to baseDir; throws ProjectError. */
export declare function readConfig(spec: string, baseDir: string): string;
/**
 * `includePaths` and `includeExtension` for the module, the folders made
 * absolute from baseDir; throws ProjectError for a folder that does not exist.
 */
export declare function includeOptions(
  settings: { includePaths?: readonly string[]; includeExtension?: string },
  baseDir: string): { includePaths?: string[]; includeExtension?: string };
