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

/** An entry of a config with a name: a file's path, for refusals and includes. */
export interface ConfigEntry {
  name: string;
  text: string;
}

/**
 * A host's interface: the text of an interface dump (as the SDK's
 * WriteConfigToFile writes it) or of a declaration file, told apart by
 * their content; or a list of them, applied in order.
 */
export type Config = string | ConfigEntry | ReadonlyArray<string | ConfigEntry>;

/** What a Database checks against besides the language itself. */
export interface DatabaseOptions extends IncludeOptions {
  /**
   * The host's interface (for the package's own: the file
   * `tolvi/interfaces/standard.cfg` or `standard.d.as`). Scripts are then
   * checked against the host's types, functions and properties; no script
   * code runs, not even global initialisers. A config the engine refuses
   * makes the constructor throw a ConfigRefusal.
   */
  config?: Config;
  /** Words defined for `#if`. */
  defines?: readonly string[];
}

/** The Error a refused config throws: where, and why. */
export interface ConfigRefusal extends Error {
  /** The entry's name; '' for a single text. */
  section: string;
  /** The line, from 1 (0 when there is none). */
  row: number;
  /** The column in bytes, from 1 (0 for a dump, whose refusals name a line). */
  col: number;
  /** The engine's reason, without the place. */
  reason: string;
}

/** What one declaration of a declaration file registered, and where it is. */
export interface Declared {
  kind: 'function' | 'property' | 'enum' | 'enumvalue' | 'typedef' | 'funcdef' | 'class' | 'interface' |
    'method' | 'constructor' | 'behaviour';
  name: string;
  namespace: string;
  /** The class, interface or enum it belongs to, or ''. */
  parent: string;
  /** As registered with the engine. */
  declaration: string;
  section: string;
  row: number;
  col: number;
  /** The comment directly before it, without its markers, or ''. */
  comment: string;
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
  /** What the config's declaration files declared, in the order registered. */
  declarations(): Declared[];
  /** Everything the engine has registered, as one declaration file. */
  printInterface(): string;
}
