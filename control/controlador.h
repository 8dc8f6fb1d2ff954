#ifndef CONTROL_CONTROLADOR_H
#define CONTROL_CONTROLADOR_H

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "core/base.h"

template <class T>
class Watchdog;

// Promised by every controller thread at its exit; the watchdog joins a stopped
// controller once its future holds this value.
constexpr unsigned long valor_finalizacion = 0x5A5A5A5AUL;

template <class T>
class Controlador;

// A history-keeping device that sends a heartbeat to its watchdog every period
// and reports the end of each run of its thread through a future.
template <>
class Controlador<float> : public Dinamico<float> {
 public:
  Controlador(unsigned muestreo, int id, Watchdog<float>* supervisor);
  Controlador(unsigned muestreo, int id, const std::vector<unsigned>& longitudes_colas,
              Watchdog<float>* supervisor);
  int actualiza() override;
  void rutina() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Controlador() override {}

  void configura(const std::vector<unsigned>& longitudes_colas);

  // Stops the controller if it runs and makes it unstartable for good. With error 0
  // its thread and its completion future are moved into hilo_tomado and
  // futuro_tomado. Stop, disable and hand-over happen under one run-state
  // exclusion, so no console start, pause or stop falls between them.
  void acaba_forzado(int& error, std::thread& hilo_tomado, std::future<unsigned long>& futuro_tomado);

 protected:
  // The set-up every controller thread runs before its loop: a fresh promise, its
  // future kept, the completion value promised at thread exit.
  void prepara_ejecucion();

 private:
  std::promise<unsigned long> promesa;
  std::future<unsigned long> futuro;
  Watchdog<float>* supervisor;
};

template <class T>
class Control_PID;

// Incremental PID law u(k) = u(k-1) + q0 e(k) + q1 e(k-1) + q2 e(k-2), with gains
// edited on the console and adopted by the controller thread at its next step.
template <>
class Control_PID<float> : public Controlador<float> {
 public:
  Control_PID(unsigned muestreo, int id, Watchdog<float>* supervisor, float P, float I, float D);
  float pid();
  void configura(const std::vector<unsigned>& longitudes_colas);
  int actualiza() override;
  void rutina() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Control_PID() override {}

 protected:
  float kp, ki, kd;
  float q0 = 0.0f, q1 = 0.0f, q2 = 0.0f;
  // Raised by the screen after it stored a pending gain; the controller thread
  // alone clears it, after copying the three.
  std::atomic<bool> cambio_pendiente{false};
  float kp_pendiente, ki_pendiente, kd_pendiente;
  float t_muestreo;
  float error_actual = 0.0f;
  float salida_pid = 0.0f;

  // The three ports of a plant controller: 1 command out and plant record in,
  // 2 set point in, 3 a copy of the command out. Answers the call for port 3.
  int crea_puertos_planta(int esid, void* datos_planta, unsigned ldatos, float* accion, float* consigna,
                          float* copia_accion);

 private:
  void calcula_coeficientes();
  bool edita_ganancia(unsigned opcion);
};

#endif
