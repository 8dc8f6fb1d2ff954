#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "apoyo/hilos.h"
#include "apoyo/pantallas.h"
#include "apoyo/programa.h"

// The tank level loop as a user runs it: sim_deposito and reg_deposito, alone or in two
// "terminals" sharing one working directory.
namespace {

const std::string sim_deposito = programa("sim_deposito");
const std::string reg_deposito = programa("reg_deposito");
const int id_bus = 3701;
const std::string archivo = "PLANTA_ID8701.dat";

// General menu options.
const unsigned conector_dep_dis = 4, grabador = 7;                          // sim_deposito
const unsigned conector_control = 1, controlador = 4, watchdog = 5, bus = 7;  // reg_deposito

const std::string filas_creadas = " Filas creadas: ";

// The recorder screen's "Total datos" for a number of rows of four floats and one bool.
std::string kbytes(std::size_t filas) {
  std::ostringstream texto;
  texto << static_cast<double>(filas * 17) / 1024.0;
  return texto.str();
}


}  // namespace

TEST(ProgramasDeposito, SinControlElDepositoSeVaciaYElArchivoTieneCadaFilaContada) {
  Puesto puesto({id_bus});
  Programa planta(sim_deposito, puesto);
  ASSERT_TRUE(planta.espera(indicador_general));
  EXPECT_NE(inicia_todos(planta).find("Iniciando > ID8701  \n"), std::string::npos);

  // Two seconds of rows at 10 Hz; what the running recorder shows is a lower bound.
  ASSERT_TRUE(espera_numero(planta, grabador, filas_creadas, 0, 20));
  const long long vistas = numero(muestra(planta, grabador), filas_creadas);
  planta.responde(std::to_string(grabador) + "\n", indicador_dispositivo);
  EXPECT_NE(planta.responde("3\n", indicador_dispositivo).find("Deteniendo > ID8701\n"), std::string::npos);
  // The stop has waited for the file: nothing on this screen moves any more.
  const std::string parado = planta.responde("1\n", indicador_dispositivo);
  planta.responde("0\n", indicador_general);

  const Datos datos = lee_datos(puesto.ruta() + "/" + archivo);
  EXPECT_EQ(datos.cabecera,
            (std::vector<std::string>{"# " + archivo,
                                      "#Tiempo\t\tAltura\t\tCaudal salida\t\tAlarma\t\tCaudal entrada\t\tks descarga"}));
  const std::size_t n = datos.filas.size();
  EXPECT_GE(static_cast<long long>(n), vistas);
  // The file has every row counted: the count goes back to 0, the run's total stays.
  EXPECT_NE(parado.find(filas_creadas + "0 Total datos: " + kbytes(n) + " Kbytes"), std::string::npos) << parado;

  const int altura = datos.columna("Altura"), salida = datos.columna("Caudal salida"),
            alarma = datos.columna("Alarma"), entrada = datos.columna("Caudal entrada"),
            ks = datos.columna("ks descarga");
  // Torricelli's outflow, c × area × sqrt(2 × 9.8 × h), for the coefficient 0.8 and the area 0.01.
  const double descarga = 0.8 * 0.01 * std::sqrt(2 * 9.8);
  std::size_t i = 0;
  // Until the tank's first hand-over the recorder's copy of its record holds zeros.
  while (i < n && datos.filas[i][altura] == "0") ++i;
  ASSERT_LT(i, n);
  double anterior = 0.1;
  for (; i < n; ++i) {
    const std::vector<std::string>& fila = datos.filas[i];
    ASSERT_EQ(fila.size(), 6u) << "row " << i;
    const double h = std::stod(fila[altura]), q = std::stod(fila[salida]);
    EXPECT_GE(h, 0.0) << "row " << i;
    EXPECT_LE(h, anterior) << "row " << i;
    // The first record offers the initial outflow 0; every later one the outflow of its level.
    if (q == 0.0)
      EXPECT_EQ(fila[altura], "0.1") << "row " << i;
    else
      EXPECT_NEAR(q, std::sqrt(h) * descarga, 2e-7) << "row " << i;
    // No peer: no inflow ever arrives, and the level stays far below the maximum.
    EXPECT_EQ(fila[entrada], "0") << "row " << i;
    EXPECT_EQ(fila[alarma], "0") << "row " << i;
    anterior = h;
  }
  EXPECT_LT(anterior, 0.1);
  EXPECT_EQ(datos.filas.back()[ks], "0.8");

  EXPECT_TRUE(sale(planta, "PLANTA"));
  EXPECT_EQ(planta.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});  // no link: the queue goes with the process
  EXPECT_EQ(planta.errores(), "");
}

TEST(ProgramasDeposito, SinPlantaNiControladorElWatchdogInhabilitaAlControlador) {
  Puesto puesto({id_bus});
  Programa control(reg_deposito, puesto);
  ASSERT_TRUE(control.espera(indicador_general));
  control.responde(std::to_string(watchdog) + "\n", indicador_dispositivo);
  EXPECT_NE(control.responde("3\n", indicador_dispositivo).find("Iniciando > ID5701\n"), std::string::npos);
  control.responde("0\n", indicador_general);

  // At the 21st watchdog pass without a heartbeat, a little over a second later.
  std::string menu;
  EXPECT_TRUE(espera(
      [&] {
        menu = actualiza_lista(control);
        return estados(menu, "Controlador deposito") == "NO NO NO NO";
      },
      std::chrono::milliseconds(100)));
  EXPECT_NE(menu.find("  4)\t1701\t50\t\tNO NO NO NO\t0\tControlador deposito\n"), std::string::npos) << menu;
  EXPECT_EQ(estados(menu, "Watchdog-deposito"), "SI SI NO SI");
  EXPECT_NE(muestra(control, watchdog)
                .find("Controlador\tid\tDetener\tfmuestreo\tconteo\tmax.conteo\talarma\terr\tstatus\n\n"
                      "1\t1701\t\tSI\t50\t21\t20\tSI\t-1\tDETENIDO\n\n----"),
            std::string::npos);
  // Its own menu no longer offers to start it; its screen still shows its gains.
  EXPECT_EQ(control.responde(std::to_string(controlador) + "\n", indicador_dispositivo).find("Iniciar"),
            std::string::npos);
  control.responde("0\n", indicador_general);
  EXPECT_TRUE(contiene(muestra_con_menu(control, controlador), "\n\t\tP:\t1\n\t\tI:\t1\n\t\tD:\t0\n"));

  EXPECT_TRUE(sale(control, "CONTROL"));
  EXPECT_EQ(control.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
  EXPECT_EQ(control.errores(), "");
}

TEST(ProgramasDeposito, ElLazoLlevaElCaudalDelControladorAlDepositoYSeCierraEnOrden) {
  Par par(sim_deposito, reg_deposito, id_bus);
  ASSERT_TRUE(par.inicia());

  // A second write of the controller means its discretizer took the first command and
  // sends a command from then on. The credit window lets at most four earlier messages
  // (its zero-filled buffer) still reach the plant, so five hand-overs later the tank's
  // mailbox holds a command for good, and the next recorded row shows it.
  ASSERT_TRUE(espera_numero(par.control, conector_control, escrituras, 0, 2));
  const long long entregas = numero(muestra(par.planta, conector_dep_dis), escrituras, 1);
  ASSERT_TRUE(espera_numero(par.planta, conector_dep_dis, escrituras, 1, entregas + 5));
  const long long filas = numero(muestra(par.planta, grabador), filas_creadas);
  ASSERT_TRUE(espera_numero(par.planta, grabador, filas_creadas, 0, filas + 1));
  // The tank's shape, crossed on the bus, with a window of two.
  EXPECT_TRUE(contiene(muestra(par.planta, 5), parametros_discretizador(4701, -1, 2, 4, 16)));
  EXPECT_TRUE(contiene(muestra(par.control, 3), parametros_discretizador(4701, 1, 2, 16, 4)));

  // The plant leaves first: its recorder writes the file on the way out, it closes the
  // link and leaves the queue to the controller, which drops back to the handshake and,
  // leaving, removes the queue.
  sale_escalonado(par.planta, "PLANTA", par.control, "CONTROL", bus, par.puesto, id_bus);
  EXPECT_EQ(par.planta.errores() + par.control.errores(), "");

  // Below the set point 1 the controller asks for its maximum inflow, 0.05.
  const Datos datos = lee_datos(par.puesto.ruta() + "/" + archivo);
  ASSERT_FALSE(datos.filas.empty());
  const int entrada = datos.columna("Caudal entrada");
  for (const std::vector<std::string>& fila : datos.filas) {
    ASSERT_EQ(fila.size(), 6u);
    EXPECT_TRUE(fila[entrada] == "0" || fila[entrada] == "0.05") << fila[entrada];
  }
  EXPECT_EQ(datos.filas.back()[entrada], "0.05");
}
