'use strict';
// The JavaScript's lint: the recommended rules, and a few that catch what
// review would. The code's own style (2 spaces, single quotes, semicolons)
// is kept by .editorconfig and review, not by rules here.
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['node_modules/', 'deps/', 'build*/', 'dist/', 'prebuilds/', 'editors/vscode/node_modules/',
    'editors/vscode/server/', 'editors/vscode/dist/', 'editors/vscode/.vscode-test/'] },
  js.configs.recommended,
  {
    // bin/ holds the commands, named without an extension.
    files: ['**/*.js', 'bin/tolvi-*'],
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'commonjs',
      globals: { ...globals.node },
    },
    rules: {
      eqeqeq: ['error', 'always', { null: 'ignore' }],
      'no-var': 'error',
      'prefer-const': 'error',
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none', ignoreRestSiblings: true }],
      // Off: the code matches control characters on purpose (those JSON
      // refuses in a string, the escapes of coloured output).
      'no-control-regex': 'off',
    },
  },
];
