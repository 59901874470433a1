#pragma once
// Resource identifiers of spectrine's "OpenGL" page (dialog IDD_OPENGL_PAGE)
// and its two dialogs.

#define IDD_GL_EXTENSION 136  // extension detail, modal
#define IDD_GL_CAPS 192       // "OpenGL Caps" tree, modeless

// The page
#define IDC_GL_SUMMARY_GROUP 1034
#define IDC_GL_SUMMARY 1305
#define IDC_GL_MEMORY_GROUP 1281
#define IDC_GL_MEMORY 1032
#define IDC_GL_EXTENSIONS_GROUP 1043
#define IDC_GL_EXTENSIONS 1047
#define IDC_GL_SPIRV_TITLE 1304
#define IDC_GL_SPIRV 1048
#define IDC_GL_CAPS_BUTTON 1041
// Present in the template, left empty.
#define IDC_GL_RENDERER 1133
#define IDC_GL_VERSION 1132
#define IDC_GL_GLSL_VERSION 1036

// The two dialogs
#define IDC_GL_DIALOG_RENDERER 1283
#define IDC_GL_EXTENSION_LINE 1048
#define IDC_GL_EXTENSION_LINK 1050
#define IDC_GL_CAPS_TREE 1270
