import type { Diagnostic, IncludeOptions, Config, Engine, RecordedSymbols, PackedSymbols } from './index';

export type { Diagnostic, Config };

export interface Section {
  name: string;
  /** The script's text, or the raw bytes of its file. */
  code: string | Uint8Array;
}

/** `includePaths`, `includeExtension` and `includeWithin` as for `new Database(options)`. */
export interface CheckerOptions extends IncludeOptions {
  /** Milliseconds a check may take before its process is killed; 10000 by default. */
  timeout?: number;
  /** The text of the host's interface dump; a bare engine without it. */
  config?: Config;
  /** Words defined for `#if`. */
  defines?: readonly string[];
  /** Script code compiled into every check before its sections, as for `new Database(options)`. */
  prelude?: readonly Section[];
  /** How many checks run at once, each in a process of its own; 1 by default. */
  jobs?: number;
  /** The AngelScript engine, as for `new Database(options)`. */
  engine?: Engine;
}

export interface CheckOptions {
  /** Aborting drops a queued check and gives up a running one. */
  signal?: AbortSignal;
  /** Resolve with { messages, symbols }: what the compiler resolved comes along. */
  symbols?: boolean;
  /** With symbols: give them as symbols({ packed: true }) does, for Database.unpackSymbols(). */
  packed?: boolean;
}

export interface CheckResult {
  messages: Diagnostic[];
  /** null when the check did not finish (a timeout, a lost process). */
  symbols: RecordedSymbols | null;
}

export interface PackedCheckResult {
  messages: Diagnostic[];
  symbols: PackedSymbols | null;
}

/** Every check of a checker whose config the engine refused rejects with this. */
export declare class ConfigError extends Error {
  name: 'ConfigError';
  /** Where: the entry's name, and its line and column as in a diagnostic. */
  section: string;
  row: number;
  col: number;
  /** Every refused declaration, in the order of its file; `dependent` when refused only for naming one. */
  refusals: { section: string; row: number; col: number; reason: string; message: string; dependent: boolean }[];
}

/** Checks scripts in child processes of their own, up to `jobs` at a time. */
export declare class Checker {
  constructor(options?: CheckerOptions);
  /**
   * The diagnostics of the sections loaded in order and built, as on a fresh
   * Database: what loading reported (include failures, refused sections),
   * then what the build reported, each once. A check that times out, or
   * whose process dies, resolves with one error diagnostic that says so.
   * An aborted check rejects with an Error named 'AbortError'.
   */
  check(sections: readonly Section[], options: CheckOptions & { symbols: true; packed: true }): Promise<PackedCheckResult>;
  check(sections: readonly Section[], options: CheckOptions & { symbols: true }): Promise<CheckResult>;
  check(sections: readonly Section[], options?: CheckOptions & { symbols?: false }): Promise<Diagnostic[]>;
  /** The interface of the config as one declaration file, as Database's printInterface() writes it. */
  printInterface(options?: CheckOptions): Promise<string>;
  /** Warnings and information on the config's entries, as Database's configMessages() gives them. */
  configMessages(options?: CheckOptions): Promise<Diagnostic[]>;
  /** Ends the child processes; unfinished checks are rejected. */
  close(): void;
}

/**
 * Starts a checker process now, for the first Checker to take, so that its
 * boot overlaps with what the caller does meanwhile (a command line tool
 * reading its files). Unused, it ends with this process.
 */
export declare function prestart(): void;
