#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "apoyo/hilos.h"
#include "apoyo/pantallas.h"
#include "apoyo/programa.h"

// The suspension loop and the combined motor and suspension loops as a user runs them:
// each pair of programs in two "terminals" sharing one working directory.
namespace {

const std::string sim_amortiguador = programa("sim_amortiguador");
const std::string reg_amortiguador = programa("reg_amortiguador");
const std::string sim_motor_amortiguador = programa("sim_motor_amortiguador");
const std::string reg_motor_amortiguador = programa("reg_motor_amortiguador");
const int bus_amortiguador = 3201;
const int bus_combinado = 3301;

const std::string sin_enlace = "Cabec.Recibida:\t\t\tNO";
const std::string continuar = "<<Introduzca cualquier texto para continuar>>";
const auto sondeo = std::chrono::milliseconds(100);

bool espera_estados(Programa& p, unsigned opcion, const std::string& estados) {
  return espera([&] { return refresca(p, opcion).estados == estados; }, sondeo);
}

// The screen of a bus carrying two links, one text per link record: between the two
// the screen waits for a word.
std::vector<std::string> enlaces(Programa& p, unsigned opcion_bus) {
  p.responde(std::to_string(opcion_bus) + "\n", indicador_dispositivo);
  const std::string primero = p.responde("1\n", continuar);
  const std::string segundo = p.responde("x\n", indicador_dispositivo);
  p.responde("0\n", indicador_general);
  return {primero.substr(primero.find("<<DISCRETIZADOR 1 >>")), segundo};
}

// Whether each record of a two-link bus screen holds its expected row.
bool enlaces_son(Programa& p, unsigned opcion_bus, const std::string& primero, const std::string& segundo) {
  const std::vector<std::string> e = enlaces(p, opcion_bus);
  return e[0].find(primero) != std::string::npos && e[1].find(segundo) != std::string::npos;
}

// Polls a two-link bus screen until each record holds its expected row.
bool espera_enlaces(Programa& p, unsigned opcion_bus, const std::string& primero, const std::string& segundo) {
  return espera([&] { return enlaces_son(p, opcion_bus, primero, segundo); }, sondeo);
}

// The first device command of a device's menu: start when it is stopped, stop when it runs.
void inicia_o_detiene(Programa& p, unsigned opcion) {
  p.responde(std::to_string(opcion) + "\n", indicador_dispositivo);
  p.responde("3\n", indicador_dispositivo);
  p.responde("0\n", indicador_general);
}


// Rows of the data file at which the road triangle turns, from row desde on.
std::vector<std::size_t> vueltas_de_calzada(const Datos& datos, std::size_t desde) {
  const int calzada = datos.columna("Calzada");
  std::vector<std::size_t> vueltas;
  int sentido = 0;
  for (std::size_t i = desde + 1; i < datos.filas.size(); ++i) {
    const double paso = std::atof(datos.filas[i][calzada].c_str()) - std::atof(datos.filas[i - 1][calzada].c_str());
    if (paso == 0.0) continue;
    const int nuevo = paso > 0.0 ? 1 : -1;
    if (sentido != 0 && nuevo != sentido) vueltas.push_back(i - 1);
    sentido = nuevo;
  }
  return vueltas;
}

}  // namespace

TEST(ProgramasAmortiguador, SinControladorElActuadorQuedaEnCeroYElArchivoSigueSuCabecera) {
  Puesto puesto({bus_amortiguador});
  Programa planta(sim_amortiguador, puesto);
  ASSERT_TRUE(planta.espera(indicador_general));
  inicia_todos(planta);
  EXPECT_TRUE(contiene(muestra_con_menu(planta, 2),
                       "\t\tTipo de función: Triangular\n\t\tCuenta ascendente:\t300\n\t\tCuenta descendente:\t300\n"
                       "\t\tValor superior:\t0.4\n\t\tValor inferior:\t-0.4\n"));
  // A second of rows, then the recorder is stopped on its own: the stop waits for the file.
  EXPECT_TRUE(espera([&] { return refresca(planta, 9).tiempo >= 1.0; }, sondeo));
  inicia_o_detiene(planta, 9);

  const Datos datos = lee_datos(puesto.ruta() + "/PLANTA_ID8201.dat");
  EXPECT_EQ(datos.cabecera,
            (std::vector<std::string>{
                "# PLANTA_ID8201.dat",
                "#Tiempo\t\tPos_chasis\t\tPos_rueda\t\tAlarma\t\tActuador\t\tPerturbacion\t\tCalzada"}));
  ASSERT_GE(datos.filas.size(), 2u);
  const int actuador = datos.columna("Actuador");
  const int calzada = datos.columna("Calzada");
  const int perturbacion = datos.columna("Perturbacion");
  unsigned con_fuerza = 0, calzada_fuera = 0, perturbacion_fuera = 0;
  for (const std::vector<std::string>& f : datos.filas) {
    ASSERT_EQ(f.size(), 7u);
    con_fuerza += f[actuador] != "0";
    calzada_fuera += std::abs(std::atof(f[calzada].c_str())) > 0.4 + 1e-6;
    perturbacion_fuera += std::abs(std::atof(f[perturbacion].c_str())) > 0.4;
  }
  EXPECT_EQ(con_fuerza, 0u);
  // The road stays within its 0.4; the disturbance, up to 10, does not: no column swapped.
  EXPECT_EQ(calzada_fuera, 0u);
  EXPECT_GT(perturbacion_fuera, 0u);

  EXPECT_TRUE(sale(planta, "PLANTA"));
  EXPECT_EQ(planta.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});  // never linked: the queue goes with the process
  EXPECT_EQ(planta.errores(), "");
}

TEST(ProgramasAmortiguador, ElLazoCerradoLlevaElChasisHaciaLaConsigna) {
  Par par(sim_amortiguador, reg_amortiguador, bus_amortiguador);
  ASSERT_TRUE(par.inicia());

  ASSERT_TRUE(espera([&] { return muestra(par.planta, 8).find(enlace_activo) != std::string::npos; }, sondeo));
  // From the link on, time for the road turns that the check below needs, in the road's
  // own time: the fourth turn comes at most two 6 s periods later.
  const double enlazado = fila(par.planta.salida(), 2).tiempo;
  EXPECT_TRUE(espera([&] { return refresca(par.planta, 2).tiempo >= enlazado + 13.5; }, sondeo));
  // The watchdog never stopped the controller. Its alarm is left aside: the force of the
  // first periods after the link can pass the suspension's limit of 9900, whose alarm
  // byte the controller then takes up.
  EXPECT_EQ(fila(par.control.salida(), 4).estados.substr(0, 8), "SI SI NO");
  // The suspension's shape, crossed on the bus, with a window of two; the controller's
  // gains; its watchdog stops it after 20 of its periods without a heartbeat.
  EXPECT_TRUE(contiene(muestra(par.planta, 7), parametros_discretizador(4201, -1, 2, 4, 12)));
  EXPECT_TRUE(contiene(muestra(par.control, 3), parametros_discretizador(4201, 1, 2, 12, 4)));
  EXPECT_TRUE(contiene(muestra_con_menu(par.control, 4), "\n\t\tP:\t19190\n\t\tI:\t20320\n\t\tD:\t0\n"));
  EXPECT_EQ(supervisado(muestra(par.control, 5), 1), "1\t1201\t\tSI\t50\t\t20\tNO\t0\tOK");

  // The plant leaves first: its recorder writes the file and its bus closes the link, so
  // the controller drops back to the handshake and, leaving, removes the queue.
  sale_escalonado(par.planta, "PLANTA", par.control, "CONTROL", 7, par.puesto, bus_amortiguador);
  EXPECT_EQ(par.planta.errores() + par.control.errores(), "");

  const Datos datos = lee_datos(par.puesto.ruta() + "/PLANTA_ID8201.dat");
  const int actuador = datos.columna("Actuador");
  const int chasis = datos.columna("Pos_chasis");
  std::size_t primera_fuerza = 0;
  while (primera_fuerza < datos.filas.size() && datos.filas[primera_fuerza][actuador] == "0") ++primera_fuerza;
  ASSERT_LT(primera_fuerza, datos.filas.size()) << "the actuator column never left 0";

  // Open loop, the chassis rests under its weight on the spring and the tyre; over a
  // whole period of the symmetric road its mean is that rest. Closed, the integral
  // action holds the mean at the set point 0: within 2 mm even under load, where a
  // controller that measured the wheel instead leaves it 3 to 6 cm above.
  const double reposo = -(250.0 * 9.8 / 15000.0 + (250.0 + 20.0) * 9.8 / 150000.0);
  const std::vector<std::size_t> vueltas = vueltas_de_calzada(datos, primera_fuerza);
  ASSERT_GE(vueltas.size(), 4u);
  double suma = 0.0;
  for (std::size_t i = vueltas[1]; i < vueltas[3]; ++i) suma += std::atof(datos.filas[i][chasis].c_str());
  const double media = suma / static_cast<double>(vueltas[3] - vueltas[1]);
  EXPECT_LT(std::abs(media), std::abs(reposo) / 20)
      << "mean chassis position " << media << ", open-loop rest " << reposo;
}

// The combined pair: the motor's link on discretizer 4301, the suspension's on 4302,
// both on the one queue of bus 3301.
TEST(ProgramasAmortiguador, LosDosLazosCombinadosSeEnlazanPorSeparado) {
  const std::string motor = "ID:\t\t\t\t4301\t\t\t4301";
  const std::string amortiguador = "ID:\t\t\t\t4302\t\t\t4302";
  Par par(sim_motor_amortiguador, reg_motor_amortiguador, bus_combinado);
  ASSERT_TRUE(par.inicia());

  ASSERT_TRUE(espera_enlaces(par.planta, 13, motor, amortiguador));
  EXPECT_TRUE(espera_enlaces(par.planta, 13, enlace_activo, enlace_activo));
  EXPECT_TRUE(espera_enlaces(par.control, 12, enlace_activo, enlace_activo));
  // Driven to 600, the motor passes its current limit and reports its alarm; the motor's
  // controller raises its own and goes on running, its heartbeat keeping the watchdog quiet.
  EXPECT_TRUE(espera_estados(par.planta, 2, "SI SI NO SI"));
  EXPECT_TRUE(espera_estados(par.control, 4, "SI SI NO SI"));
  const double alarma = fila(par.control.salida(), 4).tiempo;
  EXPECT_TRUE(espera([&] { return refresca(par.control, 4).tiempo >= alarma + 3.0; }, sondeo));
  EXPECT_EQ(fila(par.control.salida(), 4).estados, "SI SI NO SI");
  EXPECT_EQ(fila(par.control.salida(), 11).estados, "SI SI NO NO");
  // The suspension's disturbance and set point, and each loop's shape, crossed on the bus,
  // with a window of two.
  EXPECT_TRUE(contiene(muestra_con_menu(par.planta, 6), "\t\tInferior:\t-18\n\t\tSuperior:\t18\n"));
  EXPECT_TRUE(contiene(muestra_con_menu(par.control, 10), "\t\tValor:\t\t-0.2\n"));
  EXPECT_TRUE(contiene(muestra(par.planta, 5), parametros_discretizador(4301, -3, 2, 4, 16)));
  EXPECT_TRUE(contiene(muestra(par.planta, 12), parametros_discretizador(4302, -1, 2, 4, 12)));
  EXPECT_TRUE(contiene(muestra(par.control, 3), parametros_discretizador(4301, 3, 2, 16, 4)));
  EXPECT_TRUE(contiene(muestra(par.control, 8), parametros_discretizador(4302, 1, 2, 12, 4)));

  // The controller leaves first, closing both links; the plant's discretizers take the
  // closing messages, so the plant, leaving last, removes the queue.
  sale_escalonado(par.control, "CONTROL", par.planta, "PLANTA",
                  [&] { return enlaces_son(par.planta, 13, sin_enlace, sin_enlace); }, par.puesto, bus_combinado);
  EXPECT_EQ(par.planta.errores() + par.control.errores(), "");
}

TEST(ProgramasAmortiguador, ConUnSoloDiscretizadorDelControladorSoloSuEnlaceSeActiva) {
  const std::string nunca_enlazado = "Cabec.Recibida:\t\t\tNO\t\t\tNO";
  Par par(sim_motor_amortiguador, reg_motor_amortiguador, bus_combinado);
  ASSERT_TRUE(par.en_menu());
  inicia_todos(par.planta);
  inicia_o_detiene(par.control, 3);  // "Discretizador motor" alone

  ASSERT_TRUE(espera_enlaces(par.planta, 13, enlace_activo, nunca_enlazado));
  EXPECT_TRUE(espera_enlaces(par.control, 12, enlace_activo, nunca_enlazado));
  // The suspension's discretizer goes on offering its header and raises no alarm.
  EXPECT_EQ(refresca(par.planta, 12).estados, "SI SI NO NO");

  // The plant leaves first with one link up: one closing message, and the queue stays...
  // ...which drops the controller's motor link back to the handshake: no link is up when
  // it leaves, so it removes the queue.
  sale_escalonado(par.planta, "PLANTA", par.control, "CONTROL",
                  [&] { return enlaces_son(par.control, 12, sin_enlace, nunca_enlazado); }, par.puesto, bus_combinado);
  EXPECT_EQ(par.planta.errores() + par.control.errores(), "");
}

TEST(ProgramasAmortiguador, ElWatchdogDetieneAlControladorNoIniciadoYElOtroSigue) {
  Puesto puesto({bus_combinado});
  Programa control(reg_motor_amortiguador, puesto);
  ASSERT_TRUE(control.espera(indicador_general));
  inicia_o_detiene(control, 9);   // "Controlador amortiguador"
  inicia_o_detiene(control, 11);  // "Watchdog"; "Controlador motor" is never started

  ASSERT_TRUE(espera_estados(control, 11, "SI SI NO SI"));
  EXPECT_EQ(fila(control.salida(), 4).estados, "NO NO NO NO");  // unstartable for good
  const std::string pantalla = muestra(control, 11);
  EXPECT_EQ(supervisado(pantalla, 1), "1\t1301\t\tSI\t50\t\t20\tSI\t-1\tDETENIDO");
  EXPECT_EQ(supervisado(pantalla, 2), "2\t1302\t\tSI\t50\t\t20\tNO\t0\tOK");
  // The suspension's controller outlives the time-out by more than a time-out of its own.
  const double vencido = fila(control.salida(), 9).tiempo;
  EXPECT_TRUE(espera([&] { return refresca(control, 9).tiempo >= vencido + 3.0; }, sondeo));
  EXPECT_EQ(fila(control.salida(), 9).estados, "SI SI NO NO");
  EXPECT_EQ(supervisado(muestra(control, 11), 2), "2\t1302\t\tSI\t50\t\t20\tNO\t0\tOK");

  EXPECT_TRUE(sale(control, "CONTROL"));
  EXPECT_EQ(control.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});  // its discretizers never ran
  EXPECT_EQ(control.errores(), "");
}
