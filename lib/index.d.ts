/** One diagnostic of the AngelScript compiler or the script builder. */
export interface Diagnostic {
  /** The section's name as loaded, the absolute path of an included file, or '' */
  section: string;
  /** Line, counted from 1; 0 when the diagnostic has no position. */
  row: number;
  /** Column in bytes of the UTF-8 line, counted from 1; 0 when unknown. */
  col: number;
  /** 0 error, 1 warning, 2 information. */
  type: 0 | 1 | 2;
  message: string;
}

/** Where includes are looked for besides the including file's folder. */
export interface IncludeOptions {
  /**
   * Folders an include is looked for in after the including file's own,
   * in order; relative ones from the current directory. A folder given as
   * `dir/**` is searched through its whole tree for the include's last
   * segments. With folders, a name beginning with `/` is tried under each
   * of them first, then as written.
   */
  includePaths?: readonly string[];
  /** Added (`.as` or `as`) to an include without an extension that names no file. */
  includeExtension?: string;
}

/** What a Database checks against besides the language itself. */
export interface DatabaseOptions extends IncludeOptions {
  /**
   * The text of a host's interface dump, as the SDK's WriteConfigToFile
   * writes it (for the package's own: the file `tolvi/interfaces/standard.cfg`).
   * Scripts are then checked against the host's types, functions and
   * properties; no script code runs, not even global initialisers. An
   * invalid dump makes the constructor throw an Error naming its line.
   */
  config?: string;
  /** Words defined for `#if`. */
  defines?: readonly string[];
}

/** An AngelScript engine with one module, fed section by section. */
export declare class Database {
  /**
   * A bare engine, or one configured by `options` for the object's life
   * (reset keeps it). Options of the wrong type throw a TypeError.
   */
  constructor(options?: DatabaseOptions);
  /** Starts the module afresh and forgets every section name; keeps the diagnostics. */
  reset(): void;
  /**
   * Adds a section, with the files it includes. A name is taken once until
   * the next reset. Code given as a string ends at its first NUL; code given
   * as bytes (a Buffer read from a file) is taken whole, as an included file
   * is, and columns count those bytes. Throws "Not enough arguments" with
   * fewer than two arguments, and a TypeError for other argument types.
   */
  loadScript(section: string, code: string | Uint8Array): void;
  /** Compiles what was loaded since the last build; always returns 0. */
  build(): 0;
  /** The diagnostics since the last build began, in the engine's order. */
  messages(): Diagnostic[];
}
