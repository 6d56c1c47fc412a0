#include "port_grant/linux_ports.h"

#include <linux/capability.h>
#include <sys/io.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/monotonic_time.h"
#include "port_grant/port_refusal.h"
#include "port_grant/privileges.h"

namespace port_grant {
namespace {

// One in or out instruction per call. The "memory" clobber keeps the
// compiler from moving memory accesses, and so other port calls made through
// them, across the instruction; volatile keeps it from dropping or merging
// instructions.
class LinuxPorts final : public platform::Ports {
 public:
  LinuxPorts() : start_ns_(platform::NowNs()) {}

  void Out(uint16_t port, uint8_t value) override {
    __asm__ __volatile__("outb %b0, %w1" : : "a"(value), "Nd"(port) : "memory");
  }
  uint8_t In(uint16_t port) override {
    uint8_t value;
    __asm__ __volatile__("inb %w1, %b0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
  }
  uint16_t TickCount() override {
    return TickCountAt(static_cast<uint64_t>(platform::NowNs() - start_ns_));
  }

 private:
  int64_t start_ns_;
};

std::string ReadLockdownFile() {
  std::ifstream file("/sys/kernel/security/lockdown");
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

std::string ExecutablePath(const char* fallback) {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return fallback;
  return std::string(path, static_cast<size_t>(length));
}

void Refuse(const char* program_name, int error) {
  const std::string lockdown = ReadLockdownFile();
  const std::string path = ExecutablePath(program_name);
  RefusalFacts facts;
  facts.error = error;
  facts.root = geteuid() == 0;
  facts.has_raw_io = HasEffectiveCapability(CAP_SYS_RAWIO);
  facts.lockdown_mode = ActiveLockdownMode(lockdown);
  facts.program_path = path;
  std::fprintf(stderr, "%s\n", DescribeRefusal(program_name, facts).c_str());
}

}  // namespace

bool AcquirePortAccess(const char* program_name) {
  if (!MakeUntraceable()) {
    std::fprintf(stderr, "%s\n",
                 DescribeFailedDrop(program_name, "PR_SET_DUMPABLE", errno).c_str());
    return false;
  }
  if (ioperm(kFirstCardPort, kCardPortCount, 1) != 0) {
    Refuse(program_name, errno);
    return false;
  }
  const PrivilegeDrop drop = DropPrivileges();
  if (!drop.ok) {
    std::fprintf(stderr, "%s\n", DescribeFailedDrop(program_name, drop.step, drop.error).c_str());
    ReleasePorts();
    return false;
  }
  ForgetUserTerminfo();
  static LinuxPorts ports;
  platform::InstallPorts(&ports);
  return true;
}

void ReleasePorts() {
  ioperm(kFirstCardPort, kCardPortCount, 0);
}

}  // namespace port_grant
