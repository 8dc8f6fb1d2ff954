#include "control/controlador_carro_motorizado.h"

#include <cmath>
#include <iostream>

#include "console/lectura.h"

namespace {

// The wait count in periods: truncated toward zero and taken modulo 2^32, so -1
// waits 4294967295 periods. A NaN, or a magnitude of 2^63 or more, has no 64-bit
// integer part and counts 0.
std::uint32_t cuenta_espera(float espera) {
  if (!(std::fabs(espera) < 0x1p63f)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(espera)));
}

}  // namespace

Control_carro::Control_carro(unsigned muestreo, int id, Watchdog<float>* supervisor, bool izquierda)
    : Controlador<float>(muestreo, id, supervisor) {
  configura(izquierda);
}

int Control_carro::configura(bool izquierda) {
  datos_planta = plantilla_datos_carro();
  accion = tension = espera = 0.0f;
  sentido.store(izquierda);
  auto bytes = [](void* p) { return static_cast<unsigned char*>(p); };
  nuevo_puerto(1, -4, bytes(&accion), bytes(&datos_planta), sizeof accion, sizeof datos_planta);
  nuevo_puerto(2, -2, nullptr, bytes(&tension), 0, sizeof tension);
  return nuevo_puerto(3, -2, nullptr, bytes(&espera), 0, sizeof espera);
}

int Control_carro::actualiza() {
  const bool izquierda = sentido.load();
  const float magnitud = tension > 0 ? tension : -tension;
  float orden = parado.load() ? 0.0f : izquierda ? -magnitud : magnitud;
  // Only the detector ahead starts a wait; once begun it runs whatever they show.
  const bool delante = izquierda ? datos_planta.detector_izquierdo != 0 : datos_planta.detector_derecho != 0;
  if (delante || conteo_carro.load() != 0) orden = orden_espera();
  accion = orden;
  if (datos_planta.alarma != 0) activa_alarma();
  return Controlador<float>::actualiza();
}

// One period of a wait: +0.0 while it counts, -0.0 in the period that ends it and
// turns the cart round, the mark of a reversal in the recorded command.
float Control_carro::orden_espera() {
  if (conteo_carro.load() == cuenta_espera(espera)) {
    conteo_carro.store(0);
    sentido.store(!sentido.load());
    return -0.0f;
  }
  conteo_carro.fetch_add(1);
  return 0.0f;
}

void Control_carro::rutina() {
  prepara_ejecucion();
  while (obtiene_ejecucion()) Control_carro::actualiza();
}

void Control_carro::propiedades() {
  for (;;) {
    const bool detenido = parado.load();
    std::cout << "\n\n-------- PROPIEDADES DEL DISPOSITIVO CONTROLADOR CARRO --------------\n\n";
    std::cout << "\t\tParado:\t\t" << si_no(detenido);
    std::cout << "\n\n\t\tSentido:\t" << (sentido.load() ? "IZQUIERDA" : "DERECHA");
    std::cout << "\n\t\tConteo carro (si llegó a un detector):\t" << conteo_carro.load();
    std::cout << (detenido ? "\n\n\n\t1) Continuar el movimiento del carro" : "\n\n\n\t1) Detener el carro")
              << "\n\n\t0) Salir"
              << "\n\n---------------------------------------------------------------------\n\n\n"
              << "\n\nSeleccione opción -> ";
    const unsigned opcion = lee_opcion_pantalla();
    if (opcion == 0) return;
    // The screen is the only writer of parado, so the toggle loses nothing.
    if (opcion == 1) parado.store(!parado.load());
  }
}
