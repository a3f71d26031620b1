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
/** Results back to the engine's lines, a shared "Compiling …" line once. */
export declare function flattenDiagnostics(results: readonly Result[]): Diagnostic[];
