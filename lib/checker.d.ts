import type { Diagnostic } from './index';

export type { Diagnostic };

export interface Section {
  name: string;
  code: string;
}

export interface CheckerOptions {
  /** Milliseconds a check may take before its process is killed; 10000 by default. */
  timeout?: number;
}

/** Checks scripts in a child process of its own, one check at a time. */
export declare class Checker {
  constructor(options?: CheckerOptions);
  /**
   * The diagnostics of the sections loaded in order and built on a fresh
   * Database. A check that times out, or whose process dies, resolves with
   * one error diagnostic that says so.
   */
  check(sections: readonly Section[]): Promise<Diagnostic[]>;
  /** Ends the child process; unfinished checks are rejected. */
  close(): void;
}
