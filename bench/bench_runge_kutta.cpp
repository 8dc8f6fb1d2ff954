// The motor's Runge-Kutta step against the same step in plain float arithmetic:
// the difference is what the extended precision and the general model cost.
#include <benchmark/benchmark.h>

#include "comparacion.h"
#include "models/motorcc.h"

namespace {

// sim_motor's motor, with a voltage and a load applied by one step.
struct Motor : MotorCC {
  Motor()
      : MotorCC(500, 2103, 10.0f, 0.1f, 0.3f, 220.0f, 30.0f, 1.9f, 12.0f, 1.0f, 50.0f, 0.0f, 100.0f, 20.0f) {
    MotorCC::actualiza();
  }
  using MotorCC::colas;
  using MotorCC::matriz_asociada;
  using MotorCC::terminos_independientes;
};

// dx/dt = A x + b for three states, all in float.
struct PasoFloat {
  float A[3][3];
  float b[3];
  float x[3];
  float h;
  float siguiente[3];

  void deriva(const float* y, float* dy) const {
    for (int i = 0; i < 3; ++i) dy[i] = A[i][0] * y[0] + A[i][1] * y[1] + A[i][2] * y[2] + b[i];
  }

  void paso() {
    float k1[3], k2[3], k3[3], k4[3], y[3];
    deriva(x, k1);
    for (int i = 0; i < 3; ++i) y[i] = x[i] + h / 2 * k1[i];
    deriva(y, k2);
    for (int i = 0; i < 3; ++i) y[i] = x[i] + h / 2 * k2[i];
    deriva(y, k3);
    for (int i = 0; i < 3; ++i) y[i] = x[i] + h * k3[i];
    deriva(y, k4);
    for (int i = 0; i < 3; ++i) siguiente[i] = x[i] + h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  }
};

void RungeKutta(benchmark::State& estado) {
  Motor motor;
  PasoFloat base;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) base.A[i][j] = motor.matriz_asociada[i][j];
    base.b[i] = motor.terminos_independientes[i];
    base.x[i] = motor.colas[i].front();
  }
  base.h = motor.obtiene_period();
  compara(
      estado, [&] { motor.rk4(); },
      [&] {
        // As if the state had changed, so that the step is computed every time.
        benchmark::DoNotOptimize(base.x);
        base.paso();
        benchmark::DoNotOptimize(base.siguiente);
      });
}
BENCHMARK(RungeKutta)->Name("RungeKutta/motor_contra_float");

}  // namespace
