/*
 * Simulates a chassis, a wheel and the road below them as a linear system x' = A·x + b. configura
 * puts the springs and the damper into A, while actualiza rebuilds b every period from gravity,
 * the road level and the saturated force. The base exchange runs first, so b uses the inputs just
 * received. rk4 then computes the next state, but the record is filled from the queue fronts and
 * leaves at the following exchange.
 */
#include "models/amortiguador.h"

#include <cmath>

namespace {

const double GRAVEDAD = 9.8;

float cociente(float numerador, float denominador) {
  return static_cast<float>(static_cast<double>(numerador) / denominador);
}

enum estado { POSICION_CHASIS = 0, POSICION_RUEDA = 1, VELOCIDAD_CHASIS = 2, VELOCIDAD_RUEDA = 3 };

}  // namespace

Amortiguador::Amortiguador(unsigned muestreo, int id, float masa_chasis_dada, float masa_rueda_dada,
                           float k_muelle, float k_neumatico_dado, float amortiguamiento,
                           float posicion_chasis, float posicion_rueda, float fuerza_inicial,
                           float calzada_inicial, float limite_separacion_dado, float limite_fuerza_dado,
                           float saturacion_dada)
    : Continuo<float>(muestreo, id) {
  configura(masa_chasis_dada, masa_rueda_dada, k_muelle, k_neumatico_dado, amortiguamiento, posicion_chasis,
            posicion_rueda, fuerza_inicial, calzada_inicial, limite_separacion_dado, limite_fuerza_dado,
            saturacion_dada);
}

void Amortiguador::configura(float m1, float m2, float k_muelle, float k_neumatico_dado, float amortiguamiento,
                             float posicion_chasis, float posicion_rueda, float fuerza_inicial,
                             float calzada_inicial, float limite_separacion_dado, float limite_fuerza_dado,
                             float saturacion_dada) {
  // A body without a valid mass keeps its row of A at zero: gravity alone moves it.
  Matriz A = {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  // Spring and damper act on differences between the two bodies, so their terms come in opposite
  // pairs: k_muelle = 16000 and m1 = 400 give -40 and 40. A NaN mass fails this test just as zero
  // does.
  if (m1 > 0)
    A[VELOCIDAD_CHASIS] = {cociente(-k_muelle, m1), cociente(k_muelle, m1), cociente(-amortiguamiento, m1),
                           cociente(amortiguamiento, m1)};
  if (m2 > 0) {
    // Both springs act on the wheel, so its own position term adds them: k_neumatico_dado = 160000
    // and k_muelle = 16000 over m2 = 40 give -4000 - 400 = -4400.
    const float rigidez = static_cast<float>(static_cast<double>(cociente(-k_neumatico_dado, m2)) -
                                             cociente(k_muelle, m2));
    A[VELOCIDAD_RUEDA] = {cociente(k_muelle, m2), rigidez, cociente(amortiguamiento, m2),
                          cociente(-amortiguamiento, m2)};
  }
  // actualiza divides by both masses, so an invalid one is stored as 1.
  masa_chasis = m1 > 0 ? m1 : 1.0f;
  masa_rueda = m2 > 0 ? m2 : 1.0f;
  k_neumatico = k_neumatico_dado;
  limite_separacion = limite_separacion_dado > 0 ? limite_separacion_dado : 1000.0f;
  limite_fuerza = limite_fuerza_dado > 0 ? limite_fuerza_dado : 1000000.0f;
  // The sign is dropped because fuerza_saturada needs a limit of 0 or more; a limit of 0 shuts the
  // force out.
  saturacion = std::fabs(saturacion_dada);
  Continuo<float>::configura(A, {0.0f, 0.0f, 0.0f, 0.0f});

  const float inicial[4] = {posicion_chasis, posicion_rueda, 0.0f, 0.0f};
  for (int j = POSICION_CHASIS; j <= VELOCIDAD_RUEDA; ++j) colas[j].front() = valores[j] = inicial[j];
  datos.posicion_chasis = posicion_chasis;
  datos.posicion_rueda = posicion_rueda;
  datos.alarma = 0;
  perturbacion = 0.0f;
  fuerza_actuador = fuerza_inicial;
  calzada = calzada_inicial;

  unsigned char* const fuerza = reinterpret_cast<unsigned char*>(&fuerza_actuador);
  nuevo_puerto(1, 1, reinterpret_cast<unsigned char*>(&datos), fuerza, sizeof datos, sizeof fuerza_actuador);
  nuevo_puerto(2, -2, nullptr, reinterpret_cast<unsigned char*>(&calzada), 0, sizeof calzada);
  nuevo_puerto(3, -2, nullptr, reinterpret_cast<unsigned char*>(&perturbacion), 0, sizeof perturbacion);
}

// With saturacion = 1000, a force of 700 and a disturbance of 500 give 1000, not 1200.
float Amortiguador::fuerza_saturada() const {
  float S = fuerza_actuador + perturbacion;
  if (S > saturacion) S = saturacion;
  if (S < -saturacion) S = -saturacion;
  return S;
}

int Amortiguador::actualiza() {
  const int resultado = Continuo<float>::actualiza();
  const float S = fuerza_saturada();
  const double s = S;
  // The actuator sits between the bodies: the same s lifts the chassis and pushes the wheel down,
  // hence the opposite signs.
  terminos_independientes[VELOCIDAD_CHASIS] = static_cast<float>(s / masa_chasis - GRAVEDAD);
  terminos_independientes[VELOCIDAD_RUEDA] =
      static_cast<float>((static_cast<double>(k_neumatico) * calzada - s) / masa_rueda - GRAVEDAD);
  rk4();
  // The record is the state stored at the start of this period, not the one just computed.
  datos.posicion_chasis = colas[POSICION_CHASIS].front();
  datos.posicion_rueda = colas[POSICION_RUEDA].front();
  // The force limit is tested on the saturated sum: it cannot fire at or above the saturation.
  const float separacion = datos.posicion_chasis - datos.posicion_rueda;
  // The alarm is latched: once it is active the limits are no longer tested, and a separation back
  // in range does not clear datos.alarma.
  if (!obtiene_alarma() && (std::fabs(separacion) > limite_separacion || std::fabs(S) > limite_fuerza)) {
    activa_alarma();
    datos.alarma = 1;
  }
  return resultado;
}

void Amortiguador::rutina() {
  while (obtiene_ejecucion()) Amortiguador::actualiza();
}
