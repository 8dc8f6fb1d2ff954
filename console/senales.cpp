#include "console/senales.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace {

// Both are touched by the handler: lock-free, so reading and storing them there is safe.
std::atomic<bool> pedida{false};
std::atomic<int> fuente_vacia{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "used in a signal handler");

extern "C" void al_llegar(int) {
  const int guardado = errno;
  pedida.store(true);
  // Every later read ends at once.
  const int vacia = fuente_vacia.load();
  if (vacia != -1) dup2(vacia, STDIN_FILENO);
  struct sigaction por_defecto {};
  por_defecto.sa_handler = SIG_DFL;
  sigemptyset(&por_defecto.sa_mask);
  for (int s : senales_de_salida) sigaction(s, &por_defecto, nullptr);
  errno = guardado;
}

}  // namespace

Salida_por_senal::Salida_por_senal() {
  pedida.store(false);
  fuente_vacia.store(open("/dev/null", O_RDONLY | O_CLOEXEC));
  struct sigaction accion {};
  accion.sa_handler = al_llegar;
  sigemptyset(&accion.sa_mask);
  for (int s : senales_de_salida) sigaddset(&accion.sa_mask, s);
  // No SA_RESTART: the read under way must end even where the handler runs late (a
  // sanitizer defers it), and an interrupted read is the end of input.
  accion.sa_flags = 0;
  for (std::size_t i = 0; i < std::size(senales_de_salida); ++i) {
    sigaction(senales_de_salida[i], nullptr, &anteriores[i]);
    if (anteriores[i].sa_handler != SIG_IGN) sigaction(senales_de_salida[i], &accion, nullptr);
  }
}

Salida_por_senal::~Salida_por_senal() {
  for (std::size_t i = 0; i < std::size(senales_de_salida); ++i)
    sigaction(senales_de_salida[i], &anteriores[i], nullptr);
  const int vacia = fuente_vacia.exchange(-1);
  if (vacia != -1) close(vacia);
}

bool salida_pedida() { return pedida.load(); }
