'use strict';
// The Node-API functions that the module's C++ calls, for its WebAssembly
// build: the same C++ (Database, IncludeResolver) then has the same shape
// and behaviour in JavaScript as the native module, with no second binding.
// Values cross as handles (indexes into a stack that each call from
// JavaScript unwinds), pointers as offsets into the instance's memory
// (wasm32: 4 bytes).
const OK = 0;
const INVALID_ARG = 1;
const OBJECT_EXPECTED = 2;
const STRING_EXPECTED = 3;
const FUNCTION_EXPECTED = 5;
const BOOLEAN_EXPECTED = 7;
const ARRAY_EXPECTED = 8;
const GENERIC_FAILURE = 9;
const PENDING_EXCEPTION = 10;

const STATIC = 1024; // napi_static
const WRITABLE = 1;
const ENUMERABLE = 2;
const CONFIGURABLE = 4;

// Node's own words for each status, which node-addon-api puts in the errors
// it raises (a TypeError for the "expected" ones).
const STATUS_TEXTS = [null, 'Invalid argument', 'An object was expected', 'A string was expected',
  'A string or symbol was expected', 'A function was expected', 'A number was expected',
  'A boolean was expected', 'An array was expected', 'Unknown failure', 'An exception is pending'];

const TYPED_ARRAYS = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array,
  Int32Array, Uint32Array, Float32Array, Float64Array, BigInt64Array, BigUint64Array];

const decoder = new TextDecoder();
const encoder = new TextEncoder();

// One instance's Node-API environment. `imports()` gives the functions to
// instantiate with; `attach(exports)` completes it with the instance's own
// exports (memory, function table, malloc).
class NapiEnvironment {
  /** @type {any[]} */
  #values = [undefined, undefined, null, globalThis, true, false];
  #refs = new Map();
  #nextRef = 1;
  #infos = new Map();
  #nextInfo = 1;
  #wraps = new WeakMap();
  #pending = null; // { value } of an exception thrown and not yet caught
  // The ArrayBuffers whose bytes the C++ reads or writes, each mirrored in
  // the instance's memory until the call from JavaScript that mirrored it
  // ends; JavaScript sees what the C++ wrote whenever control passes to it.
  #mirrors = new Map(); // ArrayBuffer -> its pointer in the instance's memory
  #mirrored = []; // in the order mirrored, for the calls to release
  #instanceData = 0;
  #errorInfo = 0;
  #status = OK;
  #statusTexts = new Map(); // status -> its text in the instance's memory
  #register = 0;
  #exports = null;
  #finalizers = new FinalizationRegistry(({ finalize, data, hint }) => {
    if (finalize) this.#enter(() => this.#table.get(finalize)(1, data, hint));
  });

  #table = null;
  #memory = null;
  #malloc = null;
  #free = null;

  attach(wasm) {
    this.#memory = wasm.memory;
    this.#table = wasm.__indirect_function_table;
    this.#malloc = wasm.malloc;
    this.#free = wasm.free;
  }

  // The exports the module registered, once its static initialisers ran.
  moduleExports() {
    if (this.#exports) return this.#exports;
    const exports = {};
    this.#exports = this.#enter(() => {
      const result = this.#table.get(this.#register)(1, this.#handle(exports));
      return result ? this.#values[result] : exports;
    });
    return this.#exports;
  }

  #u8() { return new Uint8Array(this.#memory.buffer); }
  #view() { return new DataView(this.#memory.buffer); }
  #u32(pointer) { return this.#view().getUint32(pointer, true); }
  #setU32(pointer, value) { if (pointer) this.#view().setUint32(pointer, value, true); }
  #setBool(pointer, value) { if (pointer) this.#u8()[pointer] = value ? 1 : 0; }

  #string(pointer, length) {
    const u8 = this.#u8();
    let end;
    if (length === -1 || length === 0xffffffff) {
      end = pointer;
      while (u8[end] !== 0) end++;
    } else {
      end = pointer + length;
    }
    return decoder.decode(u8.subarray(pointer, end));
  }

  #handle(value) {
    this.#values.push(value);
    return this.#values.length - 1;
  }

  #out(pointer, value) {
    this.#setU32(pointer, this.#handle(value));
    return OK;
  }

  #mirror(arrayBuffer) {
    let pointer = this.#mirrors.get(arrayBuffer);
    if (pointer === undefined) {
      pointer = this.#malloc(Math.max(1, arrayBuffer.byteLength));
      this.#u8().set(new Uint8Array(arrayBuffer), pointer);
      this.#mirrors.set(arrayBuffer, pointer);
      this.#mirrored.push(arrayBuffer);
    }
    return pointer;
  }

  // What the C++ wrote, into the ArrayBuffers (`out`), or what JavaScript
  // wrote, into the mirrors.
  #sync(out) {
    for (const [arrayBuffer, pointer] of this.#mirrors) {
      const js = new Uint8Array(arrayBuffer);
      const wasm = this.#u8().subarray(pointer, pointer + js.length);
      if (out) js.set(wasm);
      else wasm.set(js);
    }
  }

  // Runs `body` as a call from JavaScript into the module: its handles and
  // memory copies last until it returns, and an exception it left pending
  // is thrown here.
  #enter(body) {
    const depth = this.#values.length;
    const mirrored = this.#mirrored.length;
    let result;
    try {
      result = body();
    } finally {
      this.#sync(true);
      for (const arrayBuffer of this.#mirrored.splice(mirrored)) {
        this.#free(this.#mirrors.get(arrayBuffer));
        this.#mirrors.delete(arrayBuffer);
      }
      this.#values.length = depth;
    }
    if (this.#pending) {
      const { value } = this.#pending;
      this.#pending = null;
      throw value;
    }
    return result;
  }

  #callback(callback, data, self, args, newTarget) {
    return this.#enter(() => {
      const id = this.#nextInfo++;
      this.#infos.set(id, { self, args, newTarget, data });
      try {
        const result = this.#table.get(callback)(1, id);
        return result ? this.#values[result] : undefined;
      } finally {
        this.#infos.delete(id);
      }
    });
  }

  #function(name, callback, data) {
    const env = this;
    const fn = function (...args) { return env.#callback(callback, data, this, args, new.target); };
    Object.defineProperty(fn, 'name', { value: name });
    return fn;
  }

  // Defines the `count` properties at `pointer` (napi_property_descriptor,
  // 32 bytes each) on `target`, or on `staticTarget` for static ones.
  #defineProperties(target, count, pointer, staticTarget = target) {
    for (let i = 0; i < count; i++) {
      const at = pointer + i * 32;
      const namePointer = this.#u32(at);
      const name = namePointer ? this.#string(namePointer, -1) : this.#values[this.#u32(at + 4)];
      const [method, getter, setter, value, attributes, data] =
        [8, 12, 16, 20, 24, 28].map((offset) => this.#u32(at + offset));
      const on = attributes & STATIC ? staticTarget : target;
      const descriptor = { enumerable: !!(attributes & ENUMERABLE), configurable: !!(attributes & CONFIGURABLE) };
      if (getter || setter) {
        if (getter) descriptor.get = this.#function(String(name), getter, data);
        if (setter) descriptor.set = this.#function(String(name), setter, data);
      } else {
        descriptor.value = method ? this.#function(String(name), method, data) : this.#values[value];
        descriptor.writable = !!(attributes & WRITABLE);
      }
      Object.defineProperty(on, name, descriptor);
    }
  }

  #throwing(body) {
    try {
      return body();
    } catch (error) {
      this.#pending = { value: error };
      return PENDING_EXCEPTION;
    }
  }

  #error(Type, code, message, result) {
    const error = new Type(this.#values[message]);
    if (code) error.code = this.#values[code];
    return this.#out(result, error);
  }

  #reference(value, count) {
    const id = this.#nextRef++;
    const isObject = (typeof value === 'object' && value !== null) || typeof value === 'function';
    this.#refs.set(id, { strong: count > 0 || !isObject ? value : undefined, weak: isObject ? new WeakRef(value) : null, count });
    return id;
  }

  // Each function's status is the last one, for napi_get_last_error_info.
  imports() {
    const functions = this.#functions();
    for (const [name, fn] of Object.entries(functions)) {
      if (name === 'napi_get_last_error_info') continue;
      functions[name] = (...args) => {
        const status = fn(...args);
        if (typeof status === 'number') this.#status = status;
        return status;
      };
    }
    return functions;
  }

  #functions() {
    const v = (handle) => this.#values[handle];
    return {
      napi_module_register: (module) => { this.#register = this.#u32(module + 12); },
      napi_get_undefined: (env, result) => this.#out(result, undefined),
      napi_get_null: (env, result) => this.#out(result, null),
      napi_get_global: (env, result) => this.#out(result, globalThis),
      napi_get_boolean: (env, value, result) => this.#out(result, !!value),
      napi_create_object: (env, result) => this.#out(result, {}),
      napi_create_array: (env, result) => this.#out(result, []),
      napi_create_array_with_length: (env, length, result) => this.#out(result, new Array(length >>> 0)),
      napi_create_double: (env, value, result) => this.#out(result, value),
      napi_create_string_utf8: (env, pointer, length, result) =>
        this.#out(result, pointer ? this.#string(pointer, length) : ''),
      napi_get_value_string_utf8: (env, handle, buffer, size, result) => {
        const value = v(handle);
        if (typeof value !== 'string') return STRING_EXPECTED;
        const bytes = encoder.encode(value);
        if (!buffer) {
          this.#setU32(result, bytes.length);
          return OK;
        }
        const length = Math.min(bytes.length, Math.max(0, (size >>> 0) - 1));
        const u8 = this.#u8();
        u8.set(bytes.subarray(0, length), buffer);
        u8[buffer + length] = 0;
        this.#setU32(result, length);
        return OK;
      },
      napi_get_value_bool: (env, handle, result) => {
        if (typeof v(handle) !== 'boolean') return BOOLEAN_EXPECTED;
        this.#setBool(result, v(handle));
        return OK;
      },
      napi_coerce_to_bool: (env, handle, result) => this.#out(result, !!v(handle)),
      napi_typeof: (env, handle, result) => {
        const value = v(handle);
        const type = value === undefined ? 0 : value === null ? 1
          : { boolean: 2, number: 3, string: 4, symbol: 5, object: 6, function: 7, bigint: 9 }[typeof value];
        this.#setU32(result, type);
        return OK;
      },
      napi_set_named_property: (env, object, name, value) =>
        this.#throwing(() => { v(object)[this.#string(name, -1)] = v(value); return OK; }),
      napi_get_named_property: (env, object, name, result) =>
        this.#throwing(() => this.#out(result, v(object)[this.#string(name, -1)])),
      napi_get_property: (env, object, key, result) => this.#throwing(() => this.#out(result, v(object)[v(key)])),
      napi_has_property: (env, object, key, result) => this.#throwing(() => {
        const target = v(object);
        if (target === null || (typeof target !== 'object' && typeof target !== 'function')) return OBJECT_EXPECTED;
        this.#setBool(result, v(key) in target);
        return OK;
      }),
      napi_set_element: (env, object, index, value) =>
        this.#throwing(() => { v(object)[index >>> 0] = v(value); return OK; }),
      napi_get_element: (env, object, index, result) => this.#throwing(() => this.#out(result, v(object)[index >>> 0])),
      napi_is_array: (env, handle, result) => { this.#setBool(result, Array.isArray(v(handle))); return OK; },
      napi_get_array_length: (env, handle, result) => {
        if (!Array.isArray(v(handle))) return ARRAY_EXPECTED;
        this.#setU32(result, v(handle).length);
        return OK;
      },
      napi_define_properties: (env, object, count, properties) =>
        this.#throwing(() => { this.#defineProperties(v(object), count >>> 0, properties); return OK; }),
      napi_define_class: (env, name, length, constructor, data, count, properties, result) => {
        const cls = this.#function(this.#string(name, length), constructor, data);
        this.#defineProperties(cls.prototype, count >>> 0, properties, cls);
        return this.#out(result, cls);
      },
      napi_create_function: (env, name, length, callback, data, result) =>
        this.#out(result, this.#function(name ? this.#string(name, length) : '', callback, data)),
      napi_get_cb_info: (env, id, argc, argv, self, data) => {
        const info = this.#infos.get(id);
        if (argc) {
          const room = this.#u32(argc);
          for (let i = 0; i < room; i++) this.#setU32(argv + 4 * i, this.#handle(info.args[i]));
          this.#setU32(argc, info.args.length);
        }
        if (self) this.#setU32(self, this.#handle(info.self));
        this.#setU32(data, info.data);
        return OK;
      },
      napi_get_new_target: (env, id, result) => {
        const { newTarget } = this.#infos.get(id);
        this.#setU32(result, newTarget ? this.#handle(newTarget) : 0);
        return OK;
      },
      napi_call_function: (env, self, fn, argc, argv, result) => {
        if (typeof v(fn) !== 'function') return FUNCTION_EXPECTED;
        const args = Array.from({ length: argc >>> 0 }, (_, i) => v(this.#u32(argv + 4 * i)));
        this.#sync(true);
        try {
          return this.#throwing(() => this.#out(result, v(fn).apply(v(self), args)));
        } finally {
          this.#sync(false);
        }
      },
      napi_run_script: (env, script, result) =>
        this.#throwing(() => this.#out(result, (0, eval)(v(script)))),
      napi_throw: (env, error) => { this.#pending = { value: v(error) }; return OK; },
      napi_create_error: (env, code, message, result) => this.#error(Error, code, message, result),
      napi_create_type_error: (env, code, message, result) => this.#error(TypeError, code, message, result),
      napi_is_exception_pending: (env, result) => { this.#setBool(result, this.#pending !== null); return OK; },
      napi_get_and_clear_last_exception: (env, result) => {
        const pending = this.#pending;
        this.#pending = null;
        return this.#out(result, pending ? pending.value : undefined);
      },
      // napi_extended_error_info: the text, two fields of the engine's own,
      // the status.
      napi_get_last_error_info: (env, result) => {
        if (!this.#errorInfo) this.#errorInfo = this.#malloc(16);
        const text = STATUS_TEXTS[this.#status];
        if (text && !this.#statusTexts.has(this.#status)) {
          const bytes = encoder.encode(`${text}\0`);
          const pointer = this.#malloc(bytes.length);
          this.#u8().set(bytes, pointer);
          this.#statusTexts.set(this.#status, pointer);
        }
        this.#setU32(this.#errorInfo, text ? this.#statusTexts.get(this.#status) : 0);
        this.#setU32(this.#errorInfo + 4, 0);
        this.#setU32(this.#errorInfo + 8, 0);
        this.#setU32(this.#errorInfo + 12, this.#status);
        this.#setU32(result, this.#errorInfo);
        return OK;
      },
      napi_fatal_error: (location, locationLength, message, messageLength) => {
        throw new Error(`tolvi: fatal error in the module: ${this.#string(message, messageLength)}`);
      },
      napi_wrap: (env, object, native, finalize, hint, result) => {
        const target = v(object);
        if (this.#wraps.has(target)) return INVALID_ARG;
        const token = {};
        this.#wraps.set(target, { native, token });
        this.#finalizers.register(target, { finalize, data: native, hint }, token);
        if (result) this.#setU32(result, this.#reference(target, 0));
        return OK;
      },
      napi_unwrap: (env, object, result) => {
        const wrap = this.#wraps.get(v(object));
        if (!wrap) return INVALID_ARG;
        this.#setU32(result, wrap.native);
        return OK;
      },
      napi_remove_wrap: (env, object, result) => {
        const wrap = this.#wraps.get(v(object));
        if (!wrap) return INVALID_ARG;
        this.#wraps.delete(v(object));
        this.#finalizers.unregister(wrap.token);
        this.#setU32(result, wrap.native);
        return OK;
      },
      napi_add_finalizer: (env, object, data, finalize, hint, result) => {
        this.#finalizers.register(v(object), { finalize, data, hint });
        if (result) this.#setU32(result, this.#reference(v(object), 0));
        return OK;
      },
      napi_create_reference: (env, value, count, result) => {
        this.#setU32(result, this.#reference(v(value), count));
        return OK;
      },
      napi_delete_reference: (env, ref) => { this.#refs.delete(ref); return OK; },
      napi_get_reference_value: (env, ref, result) => {
        const entry = this.#refs.get(ref);
        const value = entry && (entry.strong !== undefined ? entry.strong : entry.weak && entry.weak.deref());
        this.#setU32(result, value === undefined ? 0 : this.#handle(value));
        return OK;
      },
      napi_set_instance_data: (env, data) => { this.#instanceData = data; return OK; },
      napi_get_instance_data: (env, result) => { this.#setU32(result, this.#instanceData); return OK; },
      // The instance lives as long as the process that loaded it.
      napi_add_env_cleanup_hook: () => OK,
      napi_open_handle_scope: (env, result) => { this.#setU32(result, this.#values.length); return OK; },
      napi_close_handle_scope: (env, scope) => { this.#values.length = scope; return OK; },
      // An escapable scope keeps a slot before its own for the one value
      // that leaves it.
      napi_open_escapable_handle_scope: (env, result) => {
        this.#values.push(undefined);
        this.#setU32(result, this.#values.length);
        return OK;
      },
      napi_close_escapable_handle_scope: (env, scope) => { this.#values.length = scope; return OK; },
      napi_escape_handle: (env, scope, escapee, result) => {
        this.#values[scope - 1] = v(escapee);
        this.#setU32(result, scope - 1);
        return OK;
      },
      napi_create_arraybuffer: (env, length, data, result) => {
        const arrayBuffer = new ArrayBuffer(length >>> 0);
        if (data) this.#setU32(data, this.#mirror(arrayBuffer));
        return this.#out(result, arrayBuffer);
      },
      napi_get_arraybuffer_info: (env, handle, data, length) => {
        const arrayBuffer = v(handle);
        if (!(arrayBuffer instanceof ArrayBuffer)) return INVALID_ARG;
        if (data) this.#setU32(data, this.#mirror(arrayBuffer));
        this.#setU32(length, arrayBuffer.byteLength);
        return OK;
      },
      napi_is_typedarray: (env, handle, result) => {
        this.#setBool(result, ArrayBuffer.isView(v(handle)) && !(v(handle) instanceof DataView));
        return OK;
      },
      napi_create_typedarray: (env, type, length, arrayBuffer, offset, result) =>
        this.#throwing(() => this.#out(result, new TYPED_ARRAYS[type](v(arrayBuffer), offset >>> 0, length >>> 0))),
      napi_get_typedarray_info: (env, handle, type, length, data, arrayBuffer, offset) => {
        /** @type {Uint8Array} */
        const array = v(handle);
        if (!ArrayBuffer.isView(array)) return INVALID_ARG;
        this.#setU32(type, TYPED_ARRAYS.findIndex((Type) => array instanceof Type));
        this.#setU32(length, array.length);
        if (data) this.#setU32(data, this.#mirror(array.buffer) + array.byteOffset);
        if (arrayBuffer) this.#setU32(arrayBuffer, this.#handle(array.buffer));
        this.#setU32(offset, array.byteOffset);
        return OK;
      },
      // Parts of node-addon-api's asynchronous helpers that the module links
      // and never calls.
      napi_async_destroy: () => GENERIC_FAILURE,
      napi_close_callback_scope: () => GENERIC_FAILURE,
    };
  }
}

module.exports = { NapiEnvironment };
