// The two exports through which the core library creates and destroys the
// renderer.

extern "C" {

void* vorc_plugin_create() { return nullptr; }

int vorc_plugin_destroy(void* renderer) { return renderer ? 1 : 0; }

}
