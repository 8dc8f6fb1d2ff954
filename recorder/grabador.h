#ifndef RECORDER_GRABADOR_H
#define RECORDER_GRABADOR_H

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/conector.h"
#include "link/bus.h"

// The values of one probe in one run, oldest first. It grows until the size limit is
// passed; from then on each new value takes the oldest one's place, so the sliding
// window allocates nothing.
template <class T>
class Cola_grabacion {
 public:
  void guarda(T valor, bool ventana) {
    if (!ventana || datos.empty()) {
      datos.push_back(valor);
      return;
    }
    datos[primero] = valor;
    primero = primero + 1 == datos.size() ? 0 : primero + 1;
  }
  // Value k from the oldest.
  T operator[](std::size_t k) const {
    const std::size_t i = primero + k;
    return datos[i < datos.size() ? i : i - datos.size()];
  }

 private:
  std::vector<T> datos;
  std::size_t primero = 0;
};

// Samples the probes of its recording connectors once per period and, when its
// thread ends, writes the run to one data file in the working directory.
//
// Run: inicia (console) starts the thread, which rebuilds the probe list and the
// queues (actualizar_datos), resets the counters, takes one row per period
// (actualiza) while running, then writes the file (archivo) and forgets the rows.
// acaba (console) only drops the running flag; the join waits for the file. Only the
// recorder's thread touches the probe list, the queues and the counters; the screen
// reads the counters as atomics and the probe list under mtx_sondas.
class Grabador : public Dispositivo {
 public:
  Grabador(unsigned muestreo, int id, tipo_proceso proceso, bool numerar, unsigned limite_kb);
  int actualiza() override;
  void rutina() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Grabador() override;

  // -1 for a null connector, -2 for one already registered. Before the first start only.
  int registrar(Conector_rec* conector);
  void actualizar_datos();
  void archivo();

 private:
  std::string nombre_archivo() const;
  std::uint64_t tamano_fila() const;
  bool escribe_archivo(const std::string& nombre);
  bool escribe_texto(int fd, const std::string& nombre);
  void escribe_valores(std::ostream& texto, std::uint64_t fila) const;

  std::vector<Conector_rec*> conectores;
  tipo_proceso proceso;
  std::vector<Cola_grabacion<float>> colas_float;
  std::vector<Cola_grabacion<double>> colas_double;
  std::vector<Cola_grabacion<std::int32_t>> colas_int;
  std::vector<Cola_grabacion<char>> colas_char;
  std::vector<Cola_grabacion<bool>> colas_bool;
  std::vector<plantilla_datos_rec> sondas;
  std::atomic<std::uint32_t> ifloat{0}, idouble{0}, iint{0}, ichar{0}, ibool{0};
  // Sizes in 64 bits: neither a long run nor a limit of several Gbytes wraps.
  std::atomic<std::uint64_t> filas_creadas{0};
  std::atomic<std::uint64_t> total_datos{0};
  std::atomic<bool> limite_alcanzado{false};
  std::atomic<std::uint32_t> inicio{0};
  std::atomic<bool> numerar;
  std::mutex mtx_sondas;
  std::atomic<std::uint32_t> limite_kb;
};

#endif
