#include "models/carro_motorizado.h"

#include <cmath>

namespace {

const double gravedad = 9.8;

}  // namespace

// The fixed motor, at rest, alarmed above 50 A.
Carro::Carro(unsigned muestreo, int id, float radio_rueda, float masa_carro, float detector_derecho,
             float fin_derecho, float detector_izquierdo, float fin_izquierdo, float posicion_inicial)
    : MotorCC(muestreo, id, 10, 0.1f, 0.3f, 220, 30, 1.9f, 0, 0, 0, 0, 0, 50) {
  configura(radio_rueda, masa_carro, detector_derecho, fin_derecho, detector_izquierdo, fin_izquierdo,
            posicion_inicial);
}

int Carro::configura(float radio_rueda, float masa_carro, float detector_derecho, float fin_derecho,
                     float detector_izquierdo, float fin_izquierdo, float posicion_inicial) {
  pos_inicial = posicion_inicial;
  radio = radio_rueda > 0 ? radio_rueda : radio_rueda == 0 ? 1.0f : -radio_rueda;
  masa = masa_carro > 0 ? masa_carro : -masa_carro;
  datos_carro = plantilla_datos_carro();
  pos_detector_derecho = detector_derecho;
  pos_fin_derecho = fin_derecho;
  pos_detector_izquierdo = detector_izquierdo;
  pos_fin_izquierdo = fin_izquierdo;
  // Beyond a detector and beyond its end, the cart starts at that end.
  if (pos_inicial >= pos_detector_derecho) {
    datos_carro.detector_derecho = 1;
    if (pos_inicial > pos_fin_derecho) pos_inicial = pos_fin_derecho;
  }
  if (pos_inicial <= pos_detector_izquierdo) {
    datos_carro.detector_izquierdo = 1;
    if (pos_inicial < pos_fin_izquierdo) pos_inicial = pos_fin_izquierdo;
  }
  datos_carro.posicion = pos_inicial;
  angulo_max = static_cast<float>((static_cast<double>(pos_fin_derecho) - pos_inicial) / radio);
  angulo_min = static_cast<float>((static_cast<double>(pos_fin_izquierdo) - pos_inicial) / radio);
  tension_carro = 0.0f;
  coef_rozamiento = 0.0f;

  unsigned char* const tension = reinterpret_cast<unsigned char*>(&tension_carro);
  nuevo_puerto(4, 4, reinterpret_cast<unsigned char*>(&datos_carro), tension, sizeof datos_carro,
               sizeof tension_carro);
  nuevo_puerto(5, -2, nullptr, reinterpret_cast<unsigned char*>(&coef_rozamiento), 0, sizeof coef_rozamiento);
  return nuevo_puerto(6, -2, nullptr, tension, 0, sizeof tension_carro);
}

int Carro::actualiza() {
  const int resultado = MotorCC::actualiza();
  const float tension = tension_carro;
  topes_y_rozamiento(tension);
  const double posicion = static_cast<double>(radio) * valores[ANGULO] + pos_inicial;
  datos_carro.posicion = static_cast<float>(posicion);
  datos_carro.velocidad = static_cast<float>(static_cast<double>(radio) * valores[VELOCIDAD]);
  detectores(posicion);
  tension_motor = tension;
  // Current and alarm come from the motor's record, the state before this step.
  datos_carro.corriente = datos.corriente;
  datos_carro.alarma = datos.alarma;
  return resultado;
}

// The stops are tested on the stored angle, before the step, so one step may carry
// the cart past an end; the next period sets it back. Speed zero is an exact test.
void Carro::topes_y_rozamiento(float tension) {
  const double par_motor = static_cast<double>(k_par) * datos.corriente;
  if (datos.angulo >= angulo_max && tension >= 0) {
    valores[ANGULO] = angulo_max;
    valores[VELOCIDAD] = 0.0f;
    par_carga = static_cast<float>(par_motor);
    return;
  }
  if (datos.angulo <= angulo_min && tension <= 0) {
    valores[ANGULO] = angulo_min;
    valores[VELOCIDAD] = 0.0f;
    par_carga = static_cast<float>(par_motor);
    return;
  }
  const double neto = par_motor - static_cast<double>(rozamiento_viscoso) * datos.velocidad;
  const float rozamiento = static_cast<float>(gravedad * masa * std::fabs(coef_rozamiento));
  const float velocidad_siguiente = valores[VELOCIDAD];
  if (velocidad_siguiente == 0.0f) {
    // Standing still: the motor either overcomes the friction or the friction holds the cart.
    const float con_signo = neto > 0 ? rozamiento : -rozamiento;
    par_carga = rozamiento <= std::fabs(par_motor) ? con_signo : static_cast<float>(neto);
  } else {
    par_carga = velocidad_siguiente > 0 ? rozamiento : -rozamiento;
  }
}

void Carro::detectores(double posicion) {
  const bool derecho = posicion >= pos_detector_derecho;
  datos_carro.detector_derecho = derecho ? 1 : 0;
  datos_carro.detector_izquierdo = !derecho && posicion <= pos_detector_izquierdo ? 1 : 0;
}

void Carro::rutina() {
  while (obtiene_ejecucion()) Carro::actualiza();
}
