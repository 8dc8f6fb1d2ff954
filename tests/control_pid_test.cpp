#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "control/controlador.h"
#include "control/controlador_amortiguador.h"
#include "control/controlador_deposito.h"
#include "control/controlador_motorcc.h"
#include "core/conector.h"

namespace {

// Drives the law on the test thread: the device does not run, so its base step
// shifts the history and returns without sleeping.
class PID_visible : public Control_PID<float> {
 public:
  PID_visible(float P, float I, float D) : Control_PID<float>(50, 1, nullptr, P, I, D) {}
  float paso(float e) {
    error_actual = e;
    const float u = pid();
    actualiza();
    return u;
  }
  void sin_paso() { actualiza(); }
  void nuevas_ganancias(float P, float I, float D) {
    kp_pendiente = P;
    ki_pendiente = I;
    kd_pendiente = D;
    cambio_pendiente.store(true);
  }
  float c0() const { return q0; }
  float c1() const { return q1; }
  float c2() const { return q2; }
};

const float T50 = 1.0f / 50.0f;

struct Coeficientes {
  float q0, q1, q2;
};

// The coefficients of the law, worked out here independently of the class.
Coeficientes coeficientes(float P, float I, float D) {
  const long double t = T50, c = t / 2 * I;
  return {static_cast<float>((P + c) + D / t), static_cast<float>((c - P) - (D + D) / t),
          static_cast<float>(D / t)};
}

// Reference run of the law over an error sequence: wide sums left to right,
// rounded once. NaN in a step marks a period without a step. redondeo_por_paso
// rounds every product and sum to float instead, to show the test can tell them apart.
struct Referencia {
  Coeficientes q;
  float u1 = 0, e1 = 0, e2 = 0;
  float paso(float e, bool redondeo_por_paso = false) {
    float u;
    if (redondeo_por_paso) {
      const float a = q.q0 * e, b = a + u1, c = q.q1 * e1, d = b + c, f = q.q2 * e2;
      u = d + f;
    } else {
      u = static_cast<float>(((static_cast<long double>(q.q0) * e + u1) + static_cast<long double>(q.q1) * e1) +
                             static_cast<long double>(q.q2) * e2);
    }
    e2 = e1;
    e1 = e;
    u1 = u;
    return u;
  }
  void sin_paso() {
    e2 = e1;  // the last error is pushed into the history again
  }
};

}  // namespace

TEST(ControlPID, CoeficientesDeLosValoresTrabajados) {
  struct Caso {
    float P, I, D, q0, q1, q2;
  } casos[] = {
      {1, 1.5f, 0, 1.015f, -0.985f, 0},
      {1, 1, 0, 1.01f, -0.99f, 0},
      {19190, 20320, 0, 19393.19921875f, -18986.80078125f, 0},
      {2, 0, 0.05f, 4.5f, -7, 2.5f},
      // c = (T / 2) I carried wide: rounding it to float first moves q0 and q1 by one ulp
      {0.01f, 2.5f, 0, 0x1.1eb852p-5f, 0x1.eb851ep-7f, 0},
  };
  for (const Caso& c : casos) {
    PID_visible pid(c.P, c.I, c.D);
    EXPECT_EQ(pid.c0(), c.q0) << c.P << " " << c.I << " " << c.D;
    EXPECT_EQ(pid.c1(), c.q1) << c.P << " " << c.I << " " << c.D;
    EXPECT_EQ(pid.c2(), c.q2) << c.P << " " << c.I << " " << c.D;
  }
}

TEST(ControlPID, ErrorConstanteIntegraTresPorPaso) {
  PID_visible pid(1, 1.5f, 0);
  EXPECT_EQ(pid.paso(100), 101.5f);
  EXPECT_EQ(pid.paso(100), 104.5f);
  EXPECT_EQ(pid.paso(100), 107.5f);
}

// Bit for bit against the reference, with a change of all three gains in the
// middle and, D being non-zero, periods without a step.
TEST(ControlPID, SecuenciaBitABitConCambioDeGananciasYPeriodosSinPaso) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> antes = {100.1f, 37.25f, nan, -12.7f, 0.1f, 3.3333f, nan, nan, 1e-3f, -250.75f};
  const std::vector<float> despues = {7.77f, nan, -0.333f, 1234.5f, 0.0625f, -9.99f};
  PID_visible pid(1.3f, 1.7f, 0.07f);
  Referencia ref{coeficientes(1.3f, 1.7f, 0.07f)};
  Referencia tosca = ref;
  bool distinta = false;
  auto recorre = [&](const std::vector<float>& errores) {
    for (float e : errores) {
      if (std::isnan(e)) {
        pid.sin_paso();
        ref.sin_paso();
        tosca.sin_paso();
        continue;
      }
      const float esperado = ref.paso(e);
      distinta = distinta || tosca.paso(e, true) != esperado;
      EXPECT_EQ(pid.paso(e), esperado) << "error " << e;
    }
  };
  recorre(antes);
  pid.nuevas_ganancias(0.4f, 12.5f, 0.011f);
  ref.q = tosca.q = coeficientes(0.4f, 12.5f, 0.011f);
  recorre(despues);
  EXPECT_EQ(pid.c0(), ref.q.q0);
  EXPECT_TRUE(distinta) << "the sequence should tell wide sums from float sums";
}

// ------------------------------------------------------- plant controllers

namespace {

// A plant controller stepped on the test thread, its record and set point written
// where its ports deliver them.
template <class Control, class Registro>
class Planta_visible : public Control {
 public:
  using Control::Control;
  float paso(float c, const Registro& registro) {
    this->consigna = c;
    this->datos_planta = registro;
    this->actualiza();
    return this->accion;
  }
  void nueva_P(float P) {
    this->kp_pendiente = P;
    this->cambio_pendiente.store(true);
  }
  bool pendiente() const { return this->cambio_pendiente.load(); }
  float salida() const { return this->salida_pid; }
  float copia() const { return this->copia_accion; }
};
using Deposito_visible = Planta_visible<Control_deposito, plantilla_datos_deposito>;
using Motor_visible = Planta_visible<Control_motorCC, plantilla_datos_motorcc>;
using Amortiguador_visible = Planta_visible<Control_amortiguador, plantilla_datos_amortiguador>;

plantilla_datos_motorcc registro_motor(float velocidad, unsigned char alarma) {
  plantilla_datos_motorcc r;
  r.velocidad = velocidad;
  r.alarma = alarma;
  return r;
}

template <class Registro>
Registro con_alarma(unsigned char alarma) {
  Registro r;
  r.alarma = alarma;
  return r;
}

// The first output of a fresh PID: q0 times the error, rounded once.
float primera_salida(float P, float I, float D, float error) {
  return static_cast<float>(static_cast<long double>(coeficientes(P, I, D).q0) * error);
}

}  // namespace

TEST(ControlPlanta, DepositoAcotaLaOrdenPeroNoLaHistoria) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  enum class Orden { cero, tope, salida };
  struct Caso {
    float maximo, consigna;
    Orden orden;
  } casos[] = {
      {0.05f, -3, Orden::cero},       {0.05f, 1, Orden::tope},
      {0.05f, 0.02f, Orden::salida},  {-0.5f, 1, Orden::tope},  // a negative maximum bounds by its magnitude
      {-0.5f, 0.2f, Orden::salida},
      {0.05f, nan, Orden::salida},    // NaN fails both tests and reaches the plant
  };
  for (const Caso& c : casos) {
    Deposito_visible control(50, 1, nullptr, c.maximo, 1, 1, 0);
    const float u = primera_salida(1, 1, 0, c.consigna);
    const float esperada = c.orden == Orden::cero ? 0.0f : c.orden == Orden::tope ? std::fabs(c.maximo) : u;
    const float orden = control.paso(c.consigna, plantilla_datos_deposito());
    EXPECT_EQ(std::isnan(orden), std::isnan(esperada)) << c.consigna;
    if (std::isnan(esperada)) continue;
    EXPECT_EQ(orden, esperada) << c.consigna;
    EXPECT_FALSE(std::signbit(orden)) << c.consigna;
    EXPECT_EQ(control.copia(), orden) << c.consigna;
    EXPECT_EQ(control.salida(), u) << c.consigna;  // the history keeps the unbounded output
  }
}

// Each controller measures one field of its record; the other fields hold values of
// their own, so reading a neighbour instead changes the command.
TEST(ControlPlanta, CadaControladorMideSuCampo) {
  plantilla_datos_deposito deposito;
  deposito.altura = 0.3f;
  deposito.caudal_salida = 0.29f;
  plantilla_datos_motorcc motor;
  motor.velocidad = 40;
  motor.angulo = 7;
  motor.corriente = 3;
  plantilla_datos_amortiguador amortiguador;
  amortiguador.posicion_chasis = 0.3f;
  amortiguador.posicion_rueda = -0.2f;
  Deposito_visible control_deposito(50, 1, nullptr, 0.05f, 1, 1, 0);
  Motor_visible control_motor(50, 2, nullptr, 1, 1.5f, 0, false);
  Amortiguador_visible control_amortiguador(50, 3, nullptr, 19190, 20320, 0);
  EXPECT_EQ(control_deposito.paso(0.33f, deposito), primera_salida(1, 1, 0, 0.33f - 0.3f));
  EXPECT_EQ(control_motor.paso(100, motor), primera_salida(1, 1.5f, 0, 60));
  EXPECT_EQ(control_amortiguador.paso(0, amortiguador), primera_salida(19190, 20320, 0, -0.3f));
}

// Only the alarm byte raises the device alarm: a record with every other byte set
// leaves it down.
TEST(ControlPlanta, SoloElByteDeAlarma) {
  auto comprueba = [](auto& control, auto registro, std::size_t byte_alarma) {
    auto* bytes = reinterpret_cast<unsigned char*>(&registro);
    std::memset(bytes, 0xFF, sizeof registro);
    bytes[byte_alarma] = 0;
    control.paso(0, registro);
    EXPECT_FALSE(control.obtiene_alarma()) << control.obtiene_id();
    std::memset(bytes, 0, sizeof registro);
    bytes[byte_alarma] = 1;
    control.paso(0, registro);
    EXPECT_TRUE(control.obtiene_alarma()) << control.obtiene_id();
  };
  Deposito_visible deposito(50, 1, nullptr, 0.05f, 1, 1, 0);
  Motor_visible motor(50, 2, nullptr, 1, 1.5f, 0, false);
  Amortiguador_visible amortiguador(50, 3, nullptr, 19190, 20320, 0);
  comprueba(deposito, plantilla_datos_deposito(), 12);
  comprueba(motor, plantilla_datos_motorcc(), 12);
  comprueba(amortiguador, plantilla_datos_amortiguador(), 8);
}

// With corte, the period whose record first shows the alarm already outputs +0.0
// and runs no PID step, so a pending gain stays pending; without it the law goes on.
TEST(ControlPlanta, MotorCorteConAlarmaDeLaPlanta) {
  for (bool corte : {true, false}) {
    Motor_visible control(50, 1, nullptr, 1, 1.5f, 0, corte);
    const float u1 = control.paso(100, registro_motor(40, 0));
    EXPECT_EQ(u1, 1.015f * 60);
    EXPECT_FALSE(control.obtiene_alarma());
    control.nueva_P(3);
    const float u2 = control.paso(100, registro_motor(40, 0x80));  // any non-zero byte is an alarm
    EXPECT_TRUE(control.obtiene_alarma()) << corte;
    const float u3 = control.paso(100, registro_motor(40, 0));  // the device alarm is latched
    EXPECT_EQ(control.copia(), u3);
    if (corte) {
      EXPECT_EQ(u2, 0.0f);
      EXPECT_FALSE(std::signbit(u2));
      EXPECT_EQ(u3, 0.0f);
      EXPECT_EQ(control.salida(), u1);
      EXPECT_TRUE(control.pendiente());
    } else {
      EXPECT_GT(u2, u1);
      EXPECT_GT(u3, u2);
      EXPECT_EQ(control.salida(), u3);
      EXPECT_FALSE(control.pendiente());
    }
  }
}

// The tank and the suspension raise the alarm after writing the PID command.
TEST(ControlPlanta, DepositoYAmortiguadorSiguenConAlarma) {
  Amortiguador_visible amortiguador(50, 1, nullptr, 19190, 20320, 0);
  EXPECT_EQ(amortiguador.paso(1, con_alarma<plantilla_datos_amortiguador>(7)), 19393.19921875f);
  EXPECT_TRUE(amortiguador.obtiene_alarma());
  Deposito_visible deposito(50, 1, nullptr, 0.05f, 1, 1, 0);
  EXPECT_EQ(deposito.paso(0.01f, con_alarma<plantilla_datos_deposito>(1)), primera_salida(1, 1, 0, 0.01f));
  EXPECT_TRUE(deposito.obtiene_alarma());
}

// The shape each port offers a link: what a discretizer's complementary port takes.
TEST(ControlPlanta, FormaDeLosPuertos) {
  Control_deposito deposito(50, 1, nullptr, 0.05f, 1, 1, 0);
  Control_motorCC motor(50, 2, nullptr, 1, 1.5f, 0, false);
  Control_amortiguador amortiguador(50, 3, nullptr, 19190, 20320, 0);
  struct Caso {
    Conectable* control;
    unsigned puerto;
    int esid;
    unsigned lentrada, lsalida;  // of the complementary end
  } casos[] = {
      {&deposito, 1, 1, 16, 4},     {&motor, 1, 3, 16, 4},     {&amortiguador, 1, 1, 12, 4},
      {&deposito, 2, 2, 4, 0},      {&motor, 2, 2, 4, 0},      {&amortiguador, 2, 2, 4, 0},
      {&deposito, 3, -2, 0, 4},     {&motor, 3, -2, 0, 4},     {&amortiguador, 3, -2, 0, 4},
  };
  for (const Caso& c : casos) {
    Conector enlace(9);
    ASSERT_EQ(c.control->conectar(&enlace, c.puerto), 0);
    int esid = 0;
    unsigned lentrada = 0, lsalida = 0;
    ASSERT_EQ(enlace.datos_complementario(&esid, &lentrada, &lsalida), 0);
    EXPECT_EQ(esid, c.esid) << c.control->obtiene_id() << " port " << c.puerto;
    EXPECT_EQ(lentrada, c.lentrada) << c.control->obtiene_id() << " port " << c.puerto;
    EXPECT_EQ(lsalida, c.lsalida) << c.control->obtiene_id() << " port " << c.puerto;
  }
}

// The motor record and the set point come in through the ports; the voltage
// computed from them goes out at the next period's exchange.
TEST(ControlPlanta, MotorPorSusPuertos) {
  Control_motorCC control(50, 1101, nullptr, 1, 1.5f, 0, false);
  Conectable planta(50, 10), fuente(1, 11);
  plantilla_datos_motorcc registro;
  registro.velocidad = 40;
  float tension = -1, valor_consigna = 100;
  planta.nuevo_puerto(1, 3, reinterpret_cast<unsigned char*>(&registro), reinterpret_cast<unsigned char*>(&tension),
                      sizeof(registro), sizeof(tension));
  fuente.nuevo_puerto(1, 2, reinterpret_cast<unsigned char*>(&valor_consigna), nullptr, sizeof(float), 0);
  Conector motor(6101), consigna(6102);
  ASSERT_EQ(control.conectar(&motor, 1), 0);
  ASSERT_EQ(planta.conectar(&motor, 1), 0);
  ASSERT_EQ(fuente.conectar(&consigna, 1), 0);
  ASSERT_EQ(control.conectar(&consigna, 2), 0);

  planta.actualiza();
  fuente.actualiza();
  control.actualiza();  // computes from nothing received: 0, then takes record and set point
  planta.actualiza();
  EXPECT_EQ(tension, 0.0f);
  control.actualiza();  // 100 - 40
  planta.actualiza();
  EXPECT_EQ(tension, 1.015f * 60);
}
