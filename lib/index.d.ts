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

/** An AngelScript engine with one module, fed section by section. */
export declare class Database {
  constructor();
  /** Starts the module afresh and forgets every section name; keeps the diagnostics. */
  reset(): void;
  /**
   * Adds a section, with the files it includes. A name is taken once until
   * the next reset. Throws "Not enough arguments" with fewer than two
   * arguments, and a TypeError for arguments that are not strings.
   */
  loadScript(section: string, code: string): void;
  /** Compiles what was loaded since the last build; always returns 0. */
  build(): 0;
  /** The diagnostics since the last build began, in the engine's order. */
  messages(): Diagnostic[];
}
