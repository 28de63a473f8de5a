/*
 * The WebGL side of the page's GL (web/gl.cpp, web/webgl.h): the canvas's
 * context, one shader pair that does what a fixed-function GL does with
 * lighting off (each vertex through the model-view and the projection
 * matrix, its colour interpolated across the primitive), and the buffers
 * the page's GL fills and draws. Each buffer's layout is kept in a vertex
 * array object where the browser has them (every current one does), so a
 * draw from another buffer is one call; what WebGL already has (the layout
 * bound, the constant colour, the clear colour) is not given again.
 */
var LibraryWebGl = {
  $WebGl: {
    gl: null,
    // By the page's GL's numbers: each a WebGL buffer, and whether it
    // holds a colour after each position.
    buffers: [null],
    coloured: [false],
    // OES_vertex_array_object, and each buffer's layout in one of its
    // vertex array objects.
    arrays: null,
    layouts: [null],
    modelView: null,
    projection: null,
    // The buffer whose layout the shader pair reads from.
    bound: 0,
    // The constant colour, for buffers of positions alone.
    red: -1,
    green: -1,
    blue: -1,
    clearColour: [],
    // A matrix as WebGL takes it, filled from the page's memory for each
    // one handed over, so that a frame makes no garbage.
    handedMatrix: null,

    VERTEX: 'attribute vec4 a_position;' +
            'attribute vec4 a_color;' +
            'uniform mat4 u_modelView;' +
            'uniform mat4 u_projection;' +
            'varying vec4 v_color;' +
            'void main() {' +
            '  gl_Position = u_projection * (u_modelView * a_position);' +
            '  v_color = a_color;' +
            '}',
    FRAGMENT: 'precision mediump float;' +
              'varying vec4 v_color;' +
              'void main() { gl_FragColor = v_color; }',

    // The canvas's WebGL context, with the attributes asked for, and the
    // shader pair in use; null where the browser has no WebGL.
    create: function(canvas, attributes) {
      var gl = canvas.getContext('webgl', attributes);
      if (!gl) return null;
      var program = gl.createProgram();
      [[gl.VERTEX_SHADER, WebGl.VERTEX], [gl.FRAGMENT_SHADER, WebGl.FRAGMENT]].forEach(function(stage) {
        var shader = gl.createShader(stage[0]);
        gl.shaderSource(shader, stage[1]);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
      });
      gl.bindAttribLocation(program, 0, 'a_position');
      gl.bindAttribLocation(program, 1, 'a_color');
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
      gl.useProgram(program);
      WebGl.modelView = gl.getUniformLocation(program, 'u_modelView');
      WebGl.projection = gl.getUniformLocation(program, 'u_projection');
      gl.enableVertexAttribArray(0);
      WebGl.arrays = gl.getExtension('OES_vertex_array_object');
      WebGl.handedMatrix = new Float32Array(16);
      WebGl.gl = gl;
      return gl;
    },

    // Where the buffer's positions (and colours) are, for the shader pair.
    point: function(coloured) {
      var gl = WebGl.gl;
      gl.vertexAttribPointer(0, 3, gl.FLOAT, false, coloured ? 24 : 12, 0);
      if (coloured) {
        gl.vertexAttribPointer(1, 3, gl.FLOAT, false, 24, 12);
        gl.enableVertexAttribArray(1);
      } else {
        gl.disableVertexAttribArray(1);
      }
    },

    bind: function(buffer) {
      var gl = WebGl.gl;
      gl.bindBuffer(gl.ARRAY_BUFFER, WebGl.buffers[buffer]);
    },

    matrix: function(location, address) {
      var matrix = WebGl.handedMatrix, first = address >> 2;
      for (var i = 0; i < 16; ++i) matrix[i] = HEAPF32[first + i];
      WebGl.gl.uniformMatrix4fv(location, false, matrix);
    },
  },

  webGlNewBuffer: function(coloured) {
    var buffer = WebGl.buffers.length;
    WebGl.buffers.push(WebGl.gl.createBuffer());
    WebGl.coloured.push(!!coloured);
    var arrays = WebGl.arrays, layout = null;
    if (arrays) {
      layout = arrays.createVertexArrayOES();
      arrays.bindVertexArrayOES(layout);
      WebGl.gl.enableVertexAttribArray(0);
      WebGl.bind(buffer);
      WebGl.point(!!coloured);
      arrays.bindVertexArrayOES(null);
    }
    WebGl.layouts.push(layout);
    WebGl.bound = 0;
    return buffer;
  },

  webGlBufferData: function(buffer, data, bytes) {
    var gl = WebGl.gl;
    WebGl.bind(buffer);
    gl.bufferData(gl.ARRAY_BUFFER, HEAPU8.subarray(data, data + bytes), gl.STATIC_DRAW);
    // Without vertex array objects the layout is set again at the next draw.
    if (!WebGl.arrays) WebGl.bound = 0;
  },

  webGlBufferSubData: function(buffer, offset, data, bytes) {
    var gl = WebGl.gl;
    WebGl.bind(buffer);
    gl.bufferSubData(gl.ARRAY_BUFFER, offset, HEAPU8.subarray(data, data + bytes));
    if (!WebGl.arrays) WebGl.bound = 0;
  },

  webGlDraw: function(buffer, mode, first, count, red, green, blue, modelView, projection) {
    var gl = WebGl.gl;
    if (modelView) WebGl.matrix(WebGl.modelView, modelView);
    if (projection) WebGl.matrix(WebGl.projection, projection);
    var coloured = WebGl.coloured[buffer];
    if (WebGl.bound != buffer) {
      if (WebGl.arrays) {
        WebGl.arrays.bindVertexArrayOES(WebGl.layouts[buffer]);
      } else {
        WebGl.bind(buffer);
        WebGl.point(coloured);
      }
      WebGl.bound = buffer;
    }
    if (!coloured && (red != WebGl.red || green != WebGl.green || blue != WebGl.blue)) {
      gl.vertexAttrib4f(1, red, green, blue, 1);
      WebGl.red = red;
      WebGl.green = green;
      WebGl.blue = blue;
    }
    gl.drawArrays(mode, first, count);
  },

  webGlViewport: function(x, y, width, height) { WebGl.gl.viewport(x, y, width, height); },
  webGlClearColor: function(red, green, blue, alpha) {
    var last = WebGl.clearColour;
    if (red === last[0] && green === last[1] && blue === last[2] && alpha === last[3]) return;
    WebGl.clearColour = [red, green, blue, alpha];
    WebGl.gl.clearColor(red, green, blue, alpha);
  },
  webGlClear: function(mask) { WebGl.gl.clear(mask); },
};

autoAddDeps(LibraryWebGl, '$WebGl');
mergeInto(LibraryManager.library, LibraryWebGl);
