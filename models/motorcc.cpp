/*
 * Turns the constants of a DC motor into a linear model for the Continuo base and advances it one
 * step per period. The constructor hands everything to configura, which builds the matrix, seeds
 * the state and opens the ports on the members themselves. Each actualiza then rebuilds the input
 * vector from the latest voltage and load torque, integrates, and fills the record that port 1
 * offers. rutina repeats that step for as long as execution is enabled.
 */
#include "models/motorcc.h"

#include <cmath>

namespace {

// A zero inductance or inertia leaves its equation out: that row of A and that
// entry of b stay 0 instead of dividing by zero.
float cociente(float numerador, float denominador) {
  if (denominador == 0.0f) return 0.0f;
  return static_cast<float>(static_cast<double>(numerador) / denominador);
}

}  // namespace

MotorCC::MotorCC(unsigned muestreo, int id, float resistencia, float inductancia_motor, float k_fcem,
                 float k_par_motor, float inercia_motor, float rozamiento, float tension_inicial,
                 float corriente_inicial, float velocidad_inicial, float angulo_inicial, float par_inicial,
                 float limite)
    : Continuo<float>(muestreo, id) {
  configura(resistencia, inductancia_motor, k_fcem, k_par_motor, inercia_motor, rozamiento, tension_inicial,
            corriente_inicial, velocidad_inicial, angulo_inicial, par_inicial, limite);
}

void MotorCC::configura(float resistencia, float inductancia_motor, float k_fcem, float k_par_motor,
                        float inercia_motor, float rozamiento, float tension_inicial, float corriente_inicial,
                        float velocidad_inicial, float angulo_inicial, float par_inicial, float limite) {
  // Rows and columns follow the order current, speed, angle. With a resistance of 2 and an
  // inductance of 0.5 the first entry is -4; the lone 1 makes the angle integrate the speed.
  const Matriz A = {
      {cociente(-resistencia, inductancia_motor), cociente(-k_fcem, inductancia_motor), 0.0f},
      {cociente(k_par_motor, inercia_motor), cociente(-rozamiento, inercia_motor), 0.0f},
      {0.0f, 1.0f, 0.0f}};
  inductancia = inductancia_motor;
  inercia = inercia_motor;
  limite_corriente = limite;
  k_par = k_par_motor;
  rozamiento_viscoso = rozamiento;
  // The input vector starts at zero. actualiza rewrites the current and speed entries, and the
  // angle entry stays 0 because no input acts on it directly.
  Continuo<float>::configura(A, {0.0f, 0.0f, 0.0f});

  const float inicial[3] = {corriente_inicial, velocidad_inicial, angulo_inicial};
  // The queue fronts are seeded along with the values because actualiza publishes from the fronts.
  // front() needs a queue that already holds an element.
  for (int j = CORRIENTE; j <= ANGULO; ++j) colas[j].front() = valores[j] = inicial[j];
  datos.velocidad = velocidad_inicial;
  datos.angulo = angulo_inicial;
  datos.corriente = corriente_inicial;
  datos.alarma = 0;
  par_carga = par_inicial;
  tension_motor = tension_inicial;

  // Ports 1 and 3 receive into the same variable, so the voltage that arrived last drives the
  // motor.
  unsigned char* const tension = reinterpret_cast<unsigned char*>(&tension_motor);
  nuevo_puerto(1, 3, reinterpret_cast<unsigned char*>(&datos), tension, sizeof datos, sizeof tension_motor);
  nuevo_puerto(2, -2, nullptr, reinterpret_cast<unsigned char*>(&par_carga), 0, sizeof par_carga);
  nuevo_puerto(3, -2, nullptr, tension, 0, sizeof tension_motor);
}

int MotorCC::actualiza() {
  const int resultado = Continuo<float>::actualiza();
  // Both entries must be refreshed before rk4 uses them: 12 V over an inductance of 0.5 adds 24 to
  // the current's derivative, and the load torque enters negated because it brakes.
  terminos_independientes[CORRIENTE] = cociente(tension_motor, inductancia);
  terminos_independientes[VELOCIDAD] = cociente(-par_carga, inercia);
  rk4();
  // The record is the state stored at the start of this period, not the one just computed.
  datos.velocidad = colas[VELOCIDAD].front();
  datos.angulo = colas[ANGULO].front();
  datos.corriente = colas[CORRIENTE].front();
  // The test uses the published current and its magnitude: with a limit of 5, -5.1 trips it and
  // exactly 5 does not. Once the alarm is active the block is skipped, and datos.alarma keeps its
  // 1 when the current falls again.
  if (!obtiene_alarma() && std::fabs(datos.corriente) > limite_corriente) {
    activa_alarma();
    datos.alarma = 1;
  }
  return resultado;
}

void MotorCC::rutina() {
  while (obtiene_ejecucion()) MotorCC::actualiza();
}
