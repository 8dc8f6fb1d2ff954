/*
 * Regulates motor speed with the PID law and an optional cut-off on alarm: a step forms the error,
 * takes over the motor's alarm, chooses the command and ends in the base step.
 */
#include "control/controlador_motorcc.h"

Control_motorCC::Control_motorCC(unsigned muestreo, int id, Watchdog<float>* supervisor, float P, float I,
                                 float D, bool corte_)
    : Control_PID<float>(muestreo, id, supervisor, P, I, D), corte(corte_) {
  configura();
}

int Control_motorCC::configura() {
  datos_planta = plantilla_datos_motorcc();
  accion = consigna = copia_accion = 0.0f;
  return crea_puertos_planta(-3, &datos_planta, sizeof(datos_planta), &accion, &consigna, &copia_accion);
}

// The alarm is raised before the command, so the cut-off acts in the same period.
int Control_motorCC::actualiza() {
  error_actual = consigna - datos_planta.velocidad;
  if (datos_planta.alarma != 0 && !obtiene_alarma()) activa_alarma();
  // While cut off, pid() isn't called, so gains edited on the screen stay pending too.
  const float orden = corte && obtiene_alarma() ? 0.0f : pid();
  accion = orden;
  copia_accion = orden;
  return Control_PID<float>::actualiza();
}

void Control_motorCC::rutina() {
  prepara_ejecucion();
  while (obtiene_ejecucion()) Control_motorCC::actualiza();
}
