#ifndef CONTROL_WATCHDOG_H
#define CONTROL_WATCHDOG_H

#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base.h"

template <class T>
class Controlador;
template <>
class Controlador<float>;

template <class T>
class Watchdog;

// Counts, once per period of its own, the periods each registered controller has
// gone without a heartbeat; past a controller's maximum it raises its alarm and,
// if asked to, stops the controller for good and joins its thread.
template <>
class Watchdog<float> : public Dispositivo {
 public:
  struct plantilla_controlador {
    Controlador<float>* supervisado = nullptr;
    int id = 0;
    unsigned fmuestreo = 0;
    unsigned max_conteo = 1;
    unsigned conteo = 0;
    bool detener = false;
    int status = 0;  // 0 OK, 1 stopping (thread not joined yet), 2 stopped
    std::shared_ptr<void> reservado;  // never set or read
    int err = 0;
    bool alarma = false;
  };

  // A forced stop taken over: its thread must be joined before the record goes.
  struct plantilla_detencion {
    std::thread hilo;
    std::future<unsigned long> futuro;
    unsigned indice = 0;
  };

  Watchdog(unsigned muestreo, int id);
  int registrar(Controlador<float>* controlador, unsigned maximo, bool detener);
  void sigo_operativo(Controlador<float>* controlador);
  int futuro_preparado(const std::future<unsigned long>& futuro);
  int actualiza() override;
  void rutina() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Watchdog() override {}

 protected:
  // Guards every field of every entry; taken before a controller's run-state
  // exclusion, never after, and never held while testing a future or joining.
  std::mutex mtx_controladores;
  std::vector<plantilla_detencion> detenciones;
  std::vector<plantilla_controlador> controladores;

 private:
  void cuenta();
  void vence(unsigned indice);
  void une_detenidos();
  int status_de(unsigned indice);
  void marca_detenido(unsigned indice);
};

#endif
