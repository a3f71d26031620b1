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
  /**
   * Confines includes: one may name only a file that lies, its links
   * followed, in one of these folders or of `includePaths`; any other is
   * refused unread. Relative folders from the current directory.
   */
  includeWithin?: readonly string[];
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
  /**
   * Script code the host compiles into every module: loaded, in order,
   * before the first section of each module, as loadScript takes sections.
   */
  prelude?: ReadonlyArray<{ name: string; code: string | Uint8Array }>;
  /**
   * The AngelScript engine: a release ("2.38.0"), or a major.minor ("2.38")
   * for the newest release of that line; 2.34.0 by default. Another engine's
   * module is loaded the first time it is asked for; an unknown version
   * throws a RangeError naming the known ones.
   */
  engine?: Engine;
}

/**
 * An AngelScript release the package builds, or its major.minor; or a
 * host's own AngelScript folder (include/angelscript.h and source/), built
 * once into `cache` with the patches that apply.
 */
export type Engine = string | { path: string; addons?: string; cache?: string };

/** What `build` is asked for. */
export interface BuildOptions {
  /** Record what the compiler resolves, for `symbols()`; off by default. */
  symbols?: boolean;
}

export type SymbolKind = 'class' | 'interface' | 'enum' | 'funcdef' | 'typedef' | 'typeParameter' |
  'function' | 'method' | 'property' | 'global' | 'local' | 'parameter' | 'enumValue';

/** A position in a section: row and byte column from 1, the name's length in bytes. */
export interface NamePosition {
  section: string;
  row: number;
  col: number;
  length: number;
}

/** A symbol the compiler saw: declared in a script, or registered by the host. */
export interface RecordedSymbol extends Partial<NamePosition> {
  /**
   * The same for the same symbol in every build: where a script declares it
   * (`section:row:col`), else its kind and declaration.
   */
  id: string;
  kind: SymbolKind;
  name: string;
  namespace: string;
  /** As the engine prints it: a function's declaration, a type's name, a variable's type (auto resolved). */
  declaration: string;
  /**
   * True for what the host registered: no extent, and a section, row and
   * col only when a declaration file of the config declares it (where its
   * declaration starts), with the comment before it.
   */
  host: boolean;
  /** A host symbol's comment in its declaration file. */
  comment?: string;
  /** The index in `symbols` of the type a member, enum value or child funcdef belongs to. */
  parent?: number;
  /** The indexes of a class's base class and interfaces. */
  bases?: number[];
  /** An enum value's value. */
  value?: number;
  /** A variable declared as auto. */
  auto?: true;
  /** A member only its class (private), or its class and those derived from it (protected), may name. */
  access?: 'private' | 'protected';
  /** A virtual property's get and set accessors: their indexes in `symbols`. */
  getter?: number;
  setter?: number;
  /** The whole declaration, or for a local variable or parameter the code it is in scope in. */
  extent?: { start: { row: number; col: number }; end: { row: number; col: number } };
}

/** What the last build recorded. */
export interface RecordedSymbols {
  symbols: RecordedSymbol[];
  /** Each name the compiler resolved, with the index of the symbol it chose. */
  uses: Array<NamePosition & { symbol: number }>;
  /** Each member named after a `.`, found or not, with the index of the object's type. */
  memberAccesses: Array<NamePosition & { type: number }>;
}

/**
 * The same records as numbers indexing their distinct strings, which cross
 * to another process (postMessage, a child's IPC) far quicker; turned back
 * by `Database.unpackSymbols`.
 */
export interface PackedSymbols {
  /** The distinct strings: one text cut at `bounds` (UTF-16 offsets), or a list when `bounds` is empty. */
  strings: string | string[];
  bounds: Int32Array;
  symbols: Int32Array;
  bases: Int32Array;
  uses: Int32Array;
  accesses: Int32Array;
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
    'method' | 'constructor' | 'behaviour' | 'namespace';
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
  build(options?: BuildOptions): 0;
  /** The diagnostics since the last build began, in the engine's order. */
  messages(): Diagnostic[];
  /** What the last build recorded when it was asked to; null otherwise. */
  symbols(options?: { packed?: false }): RecordedSymbols | null;
  symbols(options: { packed: true }): PackedSymbols | null;
  /** What `symbols({ packed: true })` gave, as `symbols()` gives it. */
  static unpackSymbols(packed: PackedSymbols): RecordedSymbols;
  /** The version of the AngelScript engine the module is built with, such as "2.35.1". */
  static readonly engineVersion: string;
  /** What the config's declaration files declared, in the order registered. */
  declarations(): Declared[];
  /** Warnings and information on the config's entries, such as a file that declares nothing. */
  configMessages(): Diagnostic[];
  /** Everything the engine has registered, as one declaration file. */
  printInterface(): string;
}

/**
 * The module's include search, for this package's own tools (not
 * enumerable on the exports): where an include from a section lands.
 */
export declare class IncludeResolver {
  constructor(options?: IncludeOptions);
  /** The absolute, folded path that `include`, written in section `from`, names. */
  resolve(include: string, from: string): string;
}
