// A TCG plugin for qemu-user that counts the guest instructions a program
// runs, where callgrind cannot go: bench/instructions.py counts the
// aarch64 build with it. It declares the few calls of QEMU's documented
// plugin API, version 1, that it uses (no header of them ships with
// Debian's qemu-user), and adds each translation block's length to one
// count whenever the block runs. At the exit it writes the count, as a
// decimal line, to the file of its argument out=FILE.
//
//   qemu-aarch64 -plugin libqemu_icount.so,out=COUNT program
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
using qemu_plugin_id_t = std::uint64_t;
struct qemu_info_t;
struct qemu_plugin_tb;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
using qemu_plugin_vcpu_tb_trans_cb_t = void (*)(qemu_plugin_id_t id, qemu_plugin_tb* tb);
using qemu_plugin_udata_cb_t = void (*)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
std::size_t qemu_plugin_tb_n_insns(const qemu_plugin_tb* tb);
void qemu_plugin_register_vcpu_tb_exec_inline(qemu_plugin_tb* tb, qemu_plugin_op op, void* ptr, std::uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);

__attribute__((visibility("default"))) extern int qemu_plugin_version;
__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info,
                                                               int argc, char** argv);
}

int qemu_plugin_version = 1;

namespace {

// The programs counted run one thread: one count, added to inline.
std::uint64_t count;
std::string out_path;

void translated(qemu_plugin_id_t, qemu_plugin_tb* tb) {
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &count, qemu_plugin_tb_n_insns(tb));
}

void exited(qemu_plugin_id_t, void*) {
    if (std::FILE* out = std::fopen(out_path.c_str(), "w")) {
        std::fprintf(out, "%llu\n", static_cast<unsigned long long>(count));
        std::fclose(out);
    }
}

}  // namespace

int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t*, int argc, char** argv) {
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], "out=", 4) == 0) out_path = argv[i] + 4;
    if (out_path.empty()) {
        std::fprintf(stderr, "icount: give the plugin out=FILE\n");
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, translated);
    qemu_plugin_register_atexit_cb(id, exited, nullptr);
    return 0;
}
