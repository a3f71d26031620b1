'use strict';
// The client's settings: those of initializationOptions, then the `tolvi`
// section of workspace/configuration over them, read again when the client
// says they changed; and the interface (config) and the prelude they name,
// read once.
const {
  DidChangeConfigurationNotification, ShowMessageNotification, MessageType,
} = require('vscode-languageserver/node');
const { readConfigs, readPrelude, includeOptions, ProjectError } = require('../project');
const { readSettings } = require('./settings');
const { logError } = require('./log');

class ClientSettings {
  #connection;
  #client;
  #folders;
  #initial = {};
  #settings = {};
  #includes = {}; // the include options, folders made absolute
  #configs = new Map(); // config spec (JSON) -> its entries; prelude spec (JSON, marked) -> its sections

  // `client` is the ClientCapabilities, `folders` the WorkspaceFolders,
  // whose first relative paths start from.
  constructor(connection, client, folders) {
    this.#connection = connection;
    this.#client = client;
    this.#folders = folders;
  }

  // Takes the settings of the initialize request.
  initialize(initializationOptions) {
    const { settings, errors } = readSettings(initializationOptions, 'initializationOptions');
    this.#initial = settings;
    this.#settings = settings;
    this.report(errors);
  }

  // Asks the client to tell when the settings change, if it can.
  register() {
    if (!this.#client.pushesSettings) return;
    this.#connection.client.register(DidChangeConfigurationNotification.type, { section: 'tolvi' })
      .catch((error) => logError(this.#connection, error));
  }

  // Reads the settings again: the client's, over those it started with.
  async pull() {
    let settings = this.#initial;
    if (this.#client.pullsSettings) {
      try {
        const [section] = await this.#connection.workspace.getConfiguration([{ section: 'tolvi' }]);
        const pulled = readSettings(section, 'workspace/configuration');
        this.report(pulled.errors);
        settings = { ...settings, ...pulled.settings };
      } catch (error) {
        this.#connection.console.error(`tolvi: workspace/configuration failed: ${error.message}`);
      }
    }
    this.#settings = settings;
    this.#configs.clear();
    try {
      this.#includes = includeOptions(settings, this.#folders.base);
    } catch (error) {
      if (!(error instanceof ProjectError)) throw error;
      this.report([`includePaths: ${error.message}`]);
      this.#includes = {};
    }
  }

  get settings() {
    return this.#settings;
  }

  // The include options outside every project: confined, includes may
  // reach the workspace folders and the include paths only.
  get includes() {
    if (!this.#settings.confineIncludes) return this.#includes;
    return { ...this.#includes, includeWithin: [...this.#folders.paths] };
  }

  // The entries of the config the settings name, read once until
  // forgotten; undefined when they name none. Throws ProjectError when it
  // cannot be read.
  config() {
    const { config, engine } = this.#settings;
    if (config === undefined) return undefined;
    const spec = JSON.stringify([config, engine]);
    if (!this.#configs.has(spec)) this.#configs.set(spec, readConfigs(config, this.#folders.base, engine));
    return this.#configs.get(spec);
  }

  // The sections of the prelude the settings name, read once until
  // forgotten, as the config is.
  prelude() {
    const { prelude } = this.#settings;
    if (prelude === undefined) return undefined;
    const spec = `prelude\n${JSON.stringify(prelude)}`;
    if (!this.#configs.has(spec)) this.#configs.set(spec, readPrelude(prelude, this.#folders.base));
    return this.#configs.get(spec);
  }

  // Whether the config or the prelude read holds what `named(entries)` looks for.
  usesConfig(named) {
    return [...this.#configs.values()].some(named);
  }

  // The config and the prelude are read again when next asked for.
  forgetConfig() {
    this.#configs.clear();
  }

  // A notification: the request that window.showErrorMessage sends fails
  // with clients that do not answer it.
  report(errors) {
    if (errors.length) {
      this.#connection.sendNotification(ShowMessageNotification.type,
        { type: MessageType.Error, message: `tolvi: ${errors.join('; ')}` });
    }
  }
}

module.exports = { ClientSettings };
