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
  // A read under way starts again on the empty source (SA_RESTART) and ends, as does every later one.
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
  accion.sa_flags = SA_RESTART;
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
