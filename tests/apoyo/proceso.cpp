/*
 * Runs a program with its three standard streams on pipes and gathers what it prints. The
 * constructor forks and execs, escribe feeds the input, and lee moves both output pipes into out
 * and err. espera_salida and termina loop on lee, so output is collected only while one of them
 * runs. termina sets pid to -1 once the child is reaped, which keeps the destructor from
 * signalling it again.
 */
#include "apoyo/proceso.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

Proceso::Proceso(const std::string& binario, const std::string& directorio) {
  // Close-on-exec, so a later child never holds this one's input open (it would never see its end).
  int in[2], o[2], e[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(o, O_CLOEXEC) != 0 || pipe2(e, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(o[1], 1);
    dup2(e[1], 2);
    // dup2 onto the same number keeps the flag: clear it on the three standard streams.
    for (int fd = 0; fd < 3; ++fd) fcntl(fd, F_SETFD, 0);
    // _exit skips the exit handlers and stdio buffers copied from the parent. termina reports 126
    // for a directory that cannot be entered and 127 for a failed exec.
    if (!directorio.empty() && chdir(directorio.c_str()) != 0) _exit(126);
    execl(binario.c_str(), binario.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held a write end itself, read would never report the end of the output.
  close(in[0]);
  close(o[1]);
  close(e[1]);
  fd_in = in[1];
  fd_out = o[0];
  fd_err = e[0];
  // Otherwise writing to a child that has ended would kill the test; now write fails and escribe
  // returns.
  signal(SIGPIPE, SIG_IGN);
}

Proceso::~Proceso() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (int fd : {fd_in, fd_out, fd_err})
    if (fd >= 0) close(fd);
}

void Proceso::escribe(const std::string& texto) {
  std::size_t hecho = 0;
  while (hecho < texto.size()) {
    const ssize_t n = write(fd_in, texto.data() + hecho, texto.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    hecho += static_cast<std::size_t>(n);
  }
}

int Proceso::sin_leer() const {
  int n = 0;
  return fd_in >= 0 && ioctl(fd_in, FIONREAD, &n) == 0 ? n : 0;
}

void Proceso::cierra_entrada() {
  if (fd_in >= 0) close(fd_in);
  fd_in = -1;
}

// One poll of both output pipes; false once both are closed.
bool Proceso::lee(int espera_ms) {
  // poll skips negative descriptors and leaves their revents at 0, so a closed pipe can keep its
  // place.
  pollfd fds[2] = {{fd_out, POLLIN, 0}, {fd_err, POLLIN, 0}};
  std::string* destino[2] = {&out, &err};
  int* fd[2] = {&fd_out, &fd_err};
  if (fd_out < 0 && fd_err < 0) return false;
  // A timeout also gives true: it means that a pipe is still open, not that something came.
  if (poll(fds, 2, espera_ms) <= 0) return true;
  for (int i = 0; i < 2; ++i) {
    if (*fd[i] < 0 || fds[i].revents == 0) continue;
    char buf[4096];
    const ssize_t n = read(*fd[i], buf, sizeof buf);
    if (n > 0) {
      destino[i]->append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(*fd[i]);
      *fd[i] = -1;
    }
  }
  return true;
}

bool Proceso::espera_salida(const std::string& texto, std::size_t desde, std::chrono::seconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (out.find(texto, desde) == std::string::npos) {
    if (std::chrono::steady_clock::now() > fin) return false;
    if (!lee(50)) return out.find(texto, desde) != std::string::npos;
  }
  return true;
}

int Proceso::termina(std::chrono::seconds limite) {
  cierra_entrada();
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (lee(50))
    if (std::chrono::steady_clock::now() > fin) break;
  int estado = 0;
  pid_t r = waitpid(pid, &estado, WNOHANG);
  // Closed pipes do not prove that the child has ended, so it is polled for until the same
  // deadline.
  while (r == 0 && std::chrono::steady_clock::now() < fin) {
    usleep(10000);
    r = waitpid(pid, &estado, WNOHANG);
  }
  if (r == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &estado, 0);
    pid = -1;
    return -1;
  }
  pid = -1;
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

DirectorioTemporal::DirectorioTemporal() {
  char plantilla[] = "/tmp/pruebas_XXXXXX";
  if (mkdtemp(plantilla) == nullptr) throw std::runtime_error("mkdtemp");
  camino = plantilla;
}

DirectorioTemporal::~DirectorioTemporal() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing from the destructor.
  std::filesystem::remove_all(camino, ec);
}
