'use strict';
module.exports = require('../build/Release/tolvi-native.node');
