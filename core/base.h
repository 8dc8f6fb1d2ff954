#ifndef CORE_BASE_H
#define CORE_BASE_H

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

// How every screen and report shows a flag.
inline const char* si_no(bool valor) { return valor ? "SI" : "NO"; }

// Ctrl-C, kill and a closed terminal: the console's thread takes them and ends the
// program as the answer 0 does; device threads are born with them blocked.
inline constexpr int senales_de_salida[] = {SIGINT, SIGTERM, SIGHUP};

// What an edit screen offers in place of its edits while a change waits for the device,
// or while the device does not run to take one.
inline const char* const texto_cambio_pendiente =
    "\n\nLos valores no son modificables en este momento, hasta que los procese el dispositivo."
    "\nSi el dispositivo está parado/pausado hay que iniciarlo para hacer efectivos los cambios"
    "\nPulse cualquier valor que no sea 0 para actualizar esta pantalla o 0 para salir.";

// Gate that any thread may close or open; the device thread passes it once per period.
class Pausador {
 public:
  void pasar();
  void cerrar();
  void abrir();

 private:
  std::mutex mtx;
  std::condition_variable cambio;
  bool abierto = true;
};

class Dispositivo {
 public:
  enum estados_pausador { PASAR = 0, CERRAR = 1, ABRIR = 2 };

  Dispositivo(unsigned muestreo, int id);
  virtual int actualiza();
  virtual void rutina();
  virtual void propiedades();
  virtual void propiedades_base();
  virtual ~Dispositivo();

  void configura(unsigned muestreo, int id);

  unsigned obtiene_muestreo() const { return frecuencia; }
  int obtiene_id() const { return id; }
  unsigned obtiene_tiempo() const { return tiempo.load(); }
  float obtiene_tiempo_f() const;
  float obtiene_period() const { return periodo; }
  int obtiene_period_us() const { return period_us; }
  bool obtiene_alarma() const { return alarma.load(); }
  bool obtiene_ejecutable() const { return ejecutable.load(); }
  bool obtiene_ejecucion() const { return ejecucion.load(); }
  bool obtiene_pausa() const { return pausado.load(); }

  void activa_alarma() { alarma.store(true); }
  int pausa(bool p);
  void pausador(estados_pausador operacion);
  int inicia();
  std::thread& acaba(int& error);
  int desactiva_ejecucion();

 protected:
  std::thread RutinaThread();

  // Run-state exclusion: inicia, acaba, pausa and desactiva_ejecucion never
  // interleave on one device. Never held while joining, sleeping or reading input.
  std::mutex mtx_estado;
  // The same stop and disable, for a caller that already holds mtx_estado.
  std::thread& acaba_bloqueado(int& error);
  int desactiva_bloqueado();
  std::thread hilo;

 private:
  static std::int64_t reloj_ns();
  void espera_periodo();

  unsigned frecuencia = 0;
  std::atomic<unsigned> tiempo{0};
  int id = 0;
  float periodo = 0.0f;
  int period_us = 0;
  std::atomic<bool> alarma{false};
  std::atomic<bool> ejecutable{false};
  std::atomic<bool> ejecucion{false};
  std::atomic<bool> pausado{false};
  Pausador puerta;
  std::int64_t ultima_marca = 0;
};

// Conectable derives from Dispositivo and Dinamico from Conectable.
#include "core/conectable.h"

// One variable's history, newest first, of a length fixed when it is built: a ring
// over storage sized then, so a shift moves one index and never allocates.
template <class T>
class Cola_historia {
 public:
  Cola_historia() = default;
  explicit Cola_historia(std::size_t longitud) : datos(longitud, T(0)) {}

  std::size_t size() const { return datos.size(); }
  bool empty() const { return datos.empty(); }
  // Entry k holds the value of k shifts ago; 0 is the newest.
  T& operator[](std::size_t k) { return datos[indice(k)]; }
  const T& operator[](std::size_t k) const { return datos[indice(k)]; }
  T& front() { return datos[cabeza]; }
  const T& front() const { return datos[cabeza]; }

  // The value becomes entry 0 in the place of the oldest; an empty history stays empty.
  void desplaza(const T& valor) {
    if (datos.empty()) return;
    cabeza = cabeza == 0 ? datos.size() - 1 : cabeza - 1;
    datos[cabeza] = valor;
  }

 private:
  std::size_t indice(std::size_t k) const {
    const std::size_t i = cabeza + k;
    return i < datos.size() ? i : i - datos.size();
  }

  std::vector<T> datos;
  std::size_t cabeza = 0;
};

template <class T>
class Dinamico : public Conectable {
 public:
  Dinamico(unsigned muestreo, int id) : Conectable(muestreo, id) {}
  Dinamico(unsigned muestreo, int id, const std::vector<unsigned>& longitudes_colas)
      : Conectable(muestreo, id) {
    configura(longitudes_colas);
  }
  int actualiza() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Dinamico() override {}

  void configura(const std::vector<unsigned>& longitudes_colas);

 protected:
  std::vector<Cola_historia<T>> colas;
  std::vector<T> valores;

 private:
  // Fixed after configura: the report reads these, never a queue being shifted.
  std::vector<unsigned> longitudes;
};

template <class T>
void Dinamico<T>::configura(const std::vector<unsigned>& longitudes_colas) {
  if (longitudes_colas.empty()) return;
  const std::size_t n = longitudes_colas.size();
  colas.resize(n);
  valores.resize(n, T(0));
  for (std::size_t i = 0; i < n; ++i) colas[i] = Cola_historia<T>(longitudes_colas[i]);
  longitudes = longitudes_colas;
}

template <class T>
int Dinamico<T>::actualiza() {
  if (valores.size() != colas.size()) return Conectable::actualiza() + 1;
  for (std::size_t i = 0; i < colas.size(); ++i) colas[i].desplaza(valores[i]);
  return Conectable::actualiza();
}

template <class T>
void Dinamico<T>::propiedades() {
  std::cout << "\nPROPIEDADES DINAMICO:\n ";
  std::cout << "Longitud vector de colas : " << longitudes.size() << "\n";
  if (longitudes.empty()) return;
  std::cout << "Longitud de cada cola: {";
  for (std::size_t i = 0; i < longitudes.size(); ++i) {
    if (i > 0) std::cout << ", ";
    std::cout << longitudes[i];
  }
  std::cout << "}\n";
}

template <class T>
void Dinamico<T>::propiedades_base() {
  Dinamico<T>::propiedades();
  Conectable::propiedades_base();
}

template <class T>
class Continuo;

// Linear model dx/dt = A x + b, one state per queue of length 1.
template <>
class Continuo<float> : public Dinamico<float> {
 public:
  using Matriz = std::vector<std::vector<float>>;

  Continuo(unsigned muestreo, int id);
  Continuo(unsigned muestreo, int id, const Matriz& A, const std::vector<float>& b);
  int actualiza() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Continuo() override {}

  void configura(const Matriz& A, const std::vector<float>& b);
  void configura();
  void eval(std::vector<float>& out);
  void eval(const std::vector<float>& k, std::vector<float>& out, float paso);
  void rk4();
  void euler();

 protected:
  std::vector<float> derivada;
  std::vector<float> k1, k2, k3, k4;
  unsigned n = 0;
  Matriz matriz_asociada;
  std::vector<float> terminos_independientes;
};

#endif
