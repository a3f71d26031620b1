import type { Diagnostic } from './index';

/** A diagnostic with the information lines that introduce or explain it. */
export interface Result extends Diagnostic {
  related: Diagnostic[];
}

/**
 * One result per error or warning, with the "Compiling …" line before it and
 * the information lines right after it; other information lines stand alone.
 */
export declare function groupDiagnostics(messages: readonly Diagnostic[]): Result[];
/** Exact repeats removed, first ones kept, order unchanged. */
export declare function uniqueDiagnostics<T extends Diagnostic>(list: readonly T[]): T[];
/**
 * Exact repeats removed, and a result that code compiled in several places
 * (a mixin class's, in each class that includes it) gives under a
 * "Compiling …" line of each given once, with an information line naming
 * the classes; its other "Compiling …" lines that introduce nothing else go.
 */
export declare function shareRepeats(list: readonly Result[]): Result[];
/** The engine's "Nothing was built in the module" left out. */
export declare function dropNothingBuilt<T extends Diagnostic>(messages: readonly T[]): T[];
/** Results back to the engine's lines, a shared "Compiling …" line once. */
export declare function flattenDiagnostics(results: readonly Result[]): Diagnostic[];
/** Where an `#include` line stands: its file, row and byte column. */
export interface Place {
  section: string;
  row: number;
  col: number;
}
/**
 * Each result for a file that an include failed to open or read ("Failed to
 * open script file '…'", at row 0), given instead at each place that
 * `placesOf(missing)` returns; left as it is where there is none.
 */
export declare function placeFailedIncludes<T extends Result, P extends Place>(
  results: readonly T[], placesOf: (missing: string) => readonly P[]): (T | (T & P))[];
