/*
 * Gives control threads their step, their loop and a way to be stopped from outside, and builds
 * the PID law on top. A run starts with prepara_ejecucion and repeats actualiza while execution is
 * on; a derived step works out its command first, then calls down the chain to the heartbeat and
 * the base step. The properties screen hands new gains over through the pending fields and
 * cambio_pendiente, which pid() picks up.
 */
#include "control/controlador.h"

#include <iostream>
#include <mutex>

#include "console/lectura.h"
#include "control/watchdog.h"

// ------------------------------------------------------- Controlador<float>

Controlador<float>::Controlador(unsigned muestreo, int id, Watchdog<float>* supervisor_)
    : Dinamico<float>(muestreo, id), supervisor(supervisor_) {}

Controlador<float>::Controlador(unsigned muestreo, int id, const std::vector<unsigned>& longitudes_colas,
                                Watchdog<float>* supervisor_)
    : Dinamico<float>(muestreo, id, longitudes_colas), supervisor(supervisor_) {}

void Controlador<float>::configura(const std::vector<unsigned>& longitudes_colas) {
  Dinamico<float>::configura(longitudes_colas);
}

// The heartbeat comes after the period's own work and before its wait and pause gate.
int Controlador<float>::actualiza() {
  // A controller built with a null supervisor simply skips the heartbeat.
  if (supervisor != nullptr) supervisor->sigo_operativo(this);
  return Dinamico<float>::actualiza();
}

// Under the run-state exclusion: a forced stop may be taking the future over.
void Controlador<float>::prepara_ejecucion() {
  std::lock_guard<std::mutex> bloqueo(mtx_estado);
  // A promise can be fulfilled only once, so every run needs a new one; reusing the old one would
  // throw std::future_error.
  promesa = std::promise<unsigned long>();
  futuro = promesa.get_future();
  // Has to run on the controller's own thread, since the future becomes ready when the calling
  // thread exits.
  promesa.set_value_at_thread_exit(valor_finalizacion);
}

// The qualified call skips virtual dispatch, so a derived class with its own actualiza also needs
// its own rutina.
void Controlador<float>::rutina() {
  prepara_ejecucion();
  while (obtiene_ejecucion()) Controlador<float>::actualiza();
}

void Controlador<float>::acaba_forzado(int& error, std::thread& hilo_tomado,
                                       std::future<unsigned long>& futuro_tomado) {
  std::lock_guard<std::mutex> bloqueo(mtx_estado);
  acaba_bloqueado(error);
  desactiva_bloqueado();
  // The controller is disabled even on an error; only the hand-over is skipped, leaving both
  // output arguments as they came.
  if (error != 0) return;
  hilo_tomado = std::move(hilo);
  futuro_tomado = std::move(futuro);
}

void Controlador<float>::propiedades() {}

void Controlador<float>::propiedades_base() {
  Controlador<float>::propiedades();
  Dinamico<float>::propiedades_base();
}

// ------------------------------------------------------- Control_PID<float>

Control_PID<float>::Control_PID(unsigned muestreo, int id, Watchdog<float>* supervisor, float P, float I,
                                float D)
    : Controlador<float>(muestreo, id, supervisor),
      kp(P),
      ki(I),
      kd(D),
      kp_pendiente(P),
      ki_pendiente(I),
      kd_pendiente(D),
      t_muestreo(obtiene_period()) {
  // Two past errors and one past output are what pid() reads, hence the lengths 2 and 1.
  Control_PID<float>::configura({2, 1});  // queues and current values all 0
  calcula_coeficientes();
}

void Control_PID<float>::configura(const std::vector<unsigned>& longitudes_colas) {
  Controlador<float>::configura(longitudes_colas);
}

// Each right-hand side is evaluated wide and rounded to float once, when stored.
void Control_PID<float>::calcula_coeficientes() {
  const long double P = kp, I = ki, D = kd, T = t_muestreo;
  const long double c = (T / 2) * I;
  // With P = 2, I = 1, D = 0.5 and T = 0.5, c is 0.25 and D / T is 1, giving q0 = 3.25, q1 = -3.75
  // and q2 = 1.
  q0 = static_cast<float>((P + c) + D / T);
  q1 = static_cast<float>((c - P) - (D + D) / T);
  q2 = static_cast<float>(D / T);
}

float Control_PID<float>::pid() {
  if (cambio_pendiente.load()) {
    kp = kp_pendiente;
    ki = ki_pendiente;
    kd = kd_pendiente;
    calcula_coeficientes();
    // Lowered last: until then the screen offers no edit, so the three copies can't mix with a new
    // write.
    cambio_pendiente.exchange(false);
  }
  // With q0 = 3.25, q1 = -3.75 and q2 = 1, a last output of 3.25 and errors 1, 1, 0 from newest to
  // oldest give 3.25 + 3.25 - 3.75 + 0 = 2.75.
  const long double e0 = error_actual;
  const long double u1 = colas[1].front();
  const long double e1 = colas[0][0];
  const long double e2 = colas[0][1];
  // Products of floats are exact here; only the stored result is rounded.
  salida_pid = static_cast<float>(((q0 * e0 + u1) + q1 * e1) + q2 * e2);
  // Same order as the queues: errors at 0, outputs at 1.
  valores[0] = error_actual;
  valores[1] = salida_pid;
  return salida_pid;
}

int Control_PID<float>::actualiza() { return Controlador<float>::actualiza(); }

void Control_PID<float>::rutina() {
  prepara_ejecucion();
  while (obtiene_ejecucion()) Control_PID<float>::actualiza();
}

void Control_PID<float>::propiedades() {
  for (;;) {
    std::cout << "\n\n-------- PROPIEDADES DEL CONTROLADOR PID ----------------------------\n\n";
    std::cout << "\t\tP:\t" << static_cast<double>(kp_pendiente);
    std::cout << "\n\t\tI:\t" << static_cast<double>(ki_pendiente);
    std::cout << "\n\t\tD:\t" << static_cast<double>(kd_pendiente);
    // Only the controller thread clears the flag, so a stopped one gets no edit. One reading
    // serves both the menu and the answer, so an option that wasn't shown isn't accepted.
    const bool editable = !cambio_pendiente.load() && obtiene_ejecucion();
    if (editable) {
      std::cout << "\n\n\t1) Modificar valor P"
                << "\n\t2) Modificar valor I"
                << "\n\t3) Modificar valor D";
    } else {
      std::cout << texto_cambio_pendiente;
    }
    std::cout << "\n\n\t0) Salir"
              << "\n\n---------------------------------------------------------------------\n"
              << "\nSeleccione opción -> ";
    const unsigned opcion = lee_opcion_pantalla();
    if (opcion == 0) return;
    if (editable && !edita_ganancia(opcion)) return;
  }
}

// Stores the pending gain before raising the flag: the controller thread reads the
// pending gains only once it has seen the flag. False at end of input.
bool Control_PID<float>::edita_ganancia(unsigned opcion) {
  static const char* const indicadores[] = {"\n\nIntroduzca nuevo valor P -> ", "\n\nIntroduzca nuevo valor I -> ",
                                            "\n\nIntroduzca nuevo valor D -> "};
  float* const pendientes[] = {&kp_pendiente, &ki_pendiente, &kd_pendiente};
  if (opcion < 1 || opcion > 3) return true;
  std::cout << indicadores[opcion - 1];
  float valor = 0.0f;
  if (!lee_valor_pantalla(valor)) return false;
  *pendientes[opcion - 1] = valor;
  cambio_pendiente.store(true);
  return true;
}

int Control_PID<float>::crea_puertos_planta(int esid, void* datos_planta, unsigned ldatos, float* accion,
                                            float* consigna, float* copia_accion) {
  auto bytes = [](void* p) { return static_cast<unsigned char*>(p); };
  // A direction that a port lacks gets a null pointer and size 0.
  nuevo_puerto(1, esid, bytes(accion), bytes(datos_planta), sizeof(float), ldatos);
  nuevo_puerto(2, -2, nullptr, bytes(consigna), 0, sizeof(float));
  return nuevo_puerto(3, 2, bytes(copia_accion), nullptr, sizeof(float), 0);
}

void Control_PID<float>::propiedades_base() { Controlador<float>::propiedades_base(); }
