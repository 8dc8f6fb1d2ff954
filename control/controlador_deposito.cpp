/*
 * Steers the tank level with the PID law: a step forms the error, limits the output to the allowed
 * inflow and ends in the base step.
 */
#include "control/controlador_deposito.h"

Control_deposito::Control_deposito(unsigned muestreo, int id, Watchdog<float>* supervisor, float maximo, float P,
                                   float I, float D)
    : Control_PID<float>(muestreo, id, supervisor, P, I, D) {
  configura(maximo);
}

int Control_deposito::configura(float maximo) {
  // Keeps the upper bound from going negative: -5 becomes 5.
  max_accion = maximo > 0 ? maximo : -maximo;
  datos_planta = plantilla_datos_deposito();
  accion = consigna = copia_accion = 0.0f;
  return crea_puertos_planta(-1, &datos_planta, sizeof(datos_planta), &accion, &consigna, &copia_accion);
}

// A NaN output fails both bounds and reaches the plant as it is.
int Control_deposito::actualiza() {
  error_actual = consigna - datos_planta.altura;
  const float u = pid();
  // With a bound of 5, an output of 7 sends 5 and one of -2 sends 0.
  float orden = u;
  if (u < 0)
    orden = 0.0f;
  else if (u > max_accion)
    orden = max_accion;
  accion = orden;
  copia_accion = orden;
  if (datos_planta.alarma != 0) activa_alarma();
  return Control_PID<float>::actualiza();
}

void Control_deposito::rutina() {
  prepara_ejecucion();
  while (obtiene_ejecucion()) Control_deposito::actualiza();
}
