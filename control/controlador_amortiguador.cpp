/*
 * Runs the PID law on the chassis position: a step takes the error from the held suspension
 * record, writes the result to both output buffers and ends in the base step.
 */
#include "control/controlador_amortiguador.h"

Control_amortiguador::Control_amortiguador(unsigned muestreo, int id, Watchdog<float>* supervisor, float P,
                                           float I, float D)
    : Control_PID<float>(muestreo, id, supervisor, P, I, D) {
  configura();
}

int Control_amortiguador::configura() {
  datos_planta = plantilla_datos_amortiguador();
  accion = consigna = copia_accion = 0.0f;
  return crea_puertos_planta(-1, &datos_planta, sizeof(datos_planta), &accion, &consigna, &copia_accion);
}

int Control_amortiguador::actualiza() {
  // pid() takes its input from error_actual, so this comes first.
  error_actual = consigna - datos_planta.posicion_chasis;
  const float orden = pid();
  accion = orden;
  copia_accion = orden;
  if (datos_planta.alarma != 0) activa_alarma();
  return Control_PID<float>::actualiza();
}

void Control_amortiguador::rutina() {
  prepara_ejecucion();
  while (obtiene_ejecucion()) Control_amortiguador::actualiza();
}
